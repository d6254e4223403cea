#pragma once

#include "slipprint/printerinfo.h"

#include "qtkit/rs232portsettings.h"

#include <QVariantMap>

namespace frprint {

// The print service's serial printer: its model, its port and the empty lines it feeds at
// the end of a receipt.
class Rs232PrinterSettings
{
public:
    QString model() const { return m_model; }
    void setModel(const QString &model) { m_model = model; }
    qtkit::Rs232PortSettings portSettings() const { return m_portSettings; }
    void setPortSettings(const qtkit::Rs232PortSettings &settings) { m_portSettings = settings; }
    quint8 emptyStringsAtEnd() const { return m_emptyStringsAtEnd; }
    void setEmptyStringsAtEnd(quint8 count) { m_emptyStringsAtEnd = count; }

    // The catalogue entry of the model; invalid for a model the catalogue does not know.
    PrinterInfo printerInfo() const { return PrinterInfo::byModel(m_model); }

    // Keys "model", "emptyStringsAtEnd" and "port", a map with "name", "baudRate",
    // "dataBits", "parity", "stopBits" and "flowControl" (QSerialPort's values).
    QVariantMap toMap() const;
    void setMap(const QVariantMap &map);

    bool operator==(const Rs232PrinterSettings &other) const;
    bool operator!=(const Rs232PrinterSettings &other) const { return !(*this == other); }

private:
    QString m_model;
    qtkit::Rs232PortSettings m_portSettings;
    quint8 m_emptyStringsAtEnd = 0;
};

} // namespace frprint
