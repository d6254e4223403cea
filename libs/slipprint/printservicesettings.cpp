#include "slipprint/printservicesettings.h"

#include "taxpapers/mapreader.h"

namespace frprint {

const QString PrintServiceSettings::SERVICE_BUSNAME = QStringLiteral("printservice");
const QString PrintServiceSettings::SETTINGS_OBJECT_NAME = QStringLiteral("settings.printservice");

namespace {

const QString PrinterTypeKey = QStringLiteral("printerType");
const QString Rs232PrinterKey = QStringLiteral("rs232Printer");

} // namespace

QVariantMap PrintServiceSettings::toMap() const
{
    QVariantMap map = m_otherKeys;
    map.insert(PrinterTypeKey, uint(m_printerType));
    map.insert(Rs232PrinterKey, m_rs232Printer.toMap());
    return map;
}

void PrintServiceSettings::setMap(const QVariantMap &map)
{
    fiscal::MapReader reader(map, "print service settings");
    m_printerType = quint8(reader.number(PrinterTypeKey, 0xFF));
    const QVariantMap printer = reader.map(Rs232PrinterKey);
    reader.report();
    m_rs232Printer = Rs232PrinterSettings();
    m_rs232Printer.setMap(printer);
    m_otherKeys = map;
    m_otherKeys.remove(PrinterTypeKey);
    m_otherKeys.remove(Rs232PrinterKey);
}

bool PrintServiceSettings::operator==(const PrintServiceSettings &other) const
{
    return m_printerType == other.m_printerType && m_rs232Printer == other.m_rs232Printer
           && m_otherKeys == other.m_otherKeys;
}

} // namespace frprint
