#pragma once

#include "slipprint/rs232printersettings.h"

#include <QVariantMap>

namespace bus {
class RelaydObject;
}

namespace frprint {

// The print service's settings object. Keys it does not know are kept as read, so a value
// read, changed and published again loses nothing of the print service's own settings.
class PrintServiceSettings
{
public:
    // The print service's name on the bus.
    static const QString SERVICE_BUSNAME;
    // Its bus object with these settings.
    static const QString SETTINGS_OBJECT_NAME;

    enum PrinterType : quint8 {
        NoPrinter = 0,
        SerialPrinter = 1, // prints through the serial printer settings
    };

    quint8 printerType() const { return m_printerType; }
    void setPrinterType(quint8 type) { m_printerType = type; }
    Rs232PrinterSettings rs232Printer() const { return m_rs232Printer; }
    void setRs232Printer(const Rs232PrinterSettings &printer) { m_rs232Printer = printer; }

    // Keys "printerType" and "rs232Printer" (a Rs232PrinterSettings map) beside the kept ones.
    QVariantMap toMap() const;
    void setMap(const QVariantMap &map);

    // Reads the settings object; false, changing nothing, for an object of another name.
    bool parseBusObject(const bus::RelaydObject &object);
    // The settings object as the publisher puts it on the bus: stored and permanent, so a
    // print service that starts later still finds it.
    bus::RelaydObject toBusObject(const QString &publisher) const;

    bool operator==(const PrintServiceSettings &other) const;
    bool operator!=(const PrintServiceSettings &other) const { return !(*this == other); }

private:
    quint8 m_printerType = NoPrinter;
    Rs232PrinterSettings m_rs232Printer;
    QVariantMap m_otherKeys;
};

} // namespace frprint
