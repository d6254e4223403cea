#pragma once

#include <QtGlobal>

namespace core {

// Kind of the receipt printer that the fiscal core prints on. One byte: a value
// outside the named kinds travels as it is, and the fiscal core decides what it means.
enum PrinterDeviceType : quint8 {
    // Asks the fiscal core to set up its default printer.
    DefaultPrinter = 0,
    EscPosPrinter = 1,
    EpsonPrinter = 2,
    CitizenPrinter = 3,
    StarPrinter = 4,
    CustomPrinter = 5,
    PosiflexPrinter = 6,
    BixolonPrinter = 7,
    Sam4sPrinter = 8,
    SewooPrinter = 9,
    // Renders receipts to image files: no serial port, no baud rate.
    ImagePrinter = 10,
    XprinterPrinter = 11,
};

} // namespace core
