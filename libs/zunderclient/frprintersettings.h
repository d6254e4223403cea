#pragma once

#include "zunderclient/printerdevicetype.h"

#include <QString>
#include <QVariantMap>

namespace core {

// The fiscal core's receipt printer. A default record is the fiscal core's own
// default printer: the image printer on port "png", 9600 baud, 64 characters a line.
class FrPrinterSettings
{
public:
    FrPrinterSettings() = default;

    PrinterDeviceType type() const { return m_type; }
    void setType(PrinterDeviceType type) { m_type = type; }
    QString portName() const { return m_portName; }
    void setPortName(const QString &portName) { m_portName = portName; }
    int baudrate() const { return m_baudrate; }
    void setBaudrate(int baudrate) { m_baudrate = baudrate; }
    int symbolsPerLine() const { return m_symbolsPerLine; }
    void setSymbolsPerLine(int symbolsPerLine) { m_symbolsPerLine = symbolsPerLine; }
    int emptyStringsEtEnd() const { return m_emptyStringsEtEnd; }
    void setEmptyStringsEtEnd(int count) { m_emptyStringsEtEnd = count; }

    // Model identifier of the kind in the print service's printer catalogue; empty for a
    // kind that is not a printer (0 and above 11).
    QString printerModel() const;

    // Keys "type", "portName", "baudrate", "symbolsPerLine", "emptyStringsEtEnd".
    QVariantMap toMap() const;
    // False, with a log line, when a key is missing or holds a bad value; those fields
    // are then empty or at their defaults.
    bool setMap(const QVariantMap &map);

    bool operator==(const FrPrinterSettings &other) const;
    bool operator!=(const FrPrinterSettings &other) const { return !(*this == other); }

private:
    PrinterDeviceType m_type = ImagePrinter;
    QString m_portName = QStringLiteral("png");
    int m_baudrate = 9600;
    int m_symbolsPerLine = 64;
    int m_emptyStringsEtEnd = 0;
};

} // namespace core
