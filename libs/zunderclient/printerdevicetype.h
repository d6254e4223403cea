#pragma once

#include "slipprint/printerinfo.h"

#include <QtGlobal>

namespace core {

// Kind of the receipt printer that the fiscal core prints on: 1 to 11 are the kinds of
// the print service's catalogue (frprint::PrinterInfo). One byte: a value outside them
// travels as it is, and the fiscal core decides what it means.
enum PrinterDeviceType : quint8 {
    // Asks the fiscal core to set up its default printer.
    DefaultPrinter = 0,
    // Writes receipt images: no serial port, no baud rate.
    ImagePrinter = frprint::PrinterInfo::ImageKind,
};

} // namespace core
