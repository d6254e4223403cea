/*
 * Splits the settings map into the printer type, the serial printer and a remainder kept
 * untouched, and joins the three again for publishing. A bus object is read through
 * parseBusObject(), which hands its content to setMap(), and is built from toMap() by
 * toBusObject().
 */
#include "slipprint/printservicesettings.h"

#include "relayd/relaydobject.h"
#include "taxpapers/mapreader.h"

#include <QDebug>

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
    // Inserted after the kept keys are copied, so the current fields win over anything held there
    // under the same name.
    map.insert(PrinterTypeKey, uint(m_printerType));
    map.insert(Rs232PrinterKey, m_rs232Printer.toMap());
    return map;
}

void PrintServiceSettings::setMap(const QVariantMap &map)
{
    fiscal::MapReader reader(map, "print service settings");
    // The bound fits the byte. The value is not checked against PrinterType, so a 7 is kept as 7.
    m_printerType = quint8(reader.number(PrinterTypeKey, 0xFF));
    const QVariantMap printer = reader.map(Rs232PrinterKey);
    reader.report();
    m_rs232Printer = Rs232PrinterSettings();
    m_rs232Printer.setMap(printer);
    m_otherKeys = map;
    // The two known keys are held in their own fields; left here as well, they would make
    // operator== compare outdated values.
    m_otherKeys.remove(PrinterTypeKey);
    m_otherKeys.remove(Rs232PrinterKey);
}

bool PrintServiceSettings::parseBusObject(const bus::RelaydObject &object)
{
    if (object.name() != SETTINGS_OBJECT_NAME) {
        qWarning() << "not the print service settings:" << object.name();
        return false;
    }
    setMap(object.content());
    // True says that the name matched; problems found in the content do not change it.
    return true;
}

bus::RelaydObject PrintServiceSettings::toBusObject(const QString &publisher) const
{
    bus::RelaydObject object;
    object.setName(SETTINGS_OBJECT_NAME);
    object.setContent(toMap());
    object.setPublisher(publisher);
    // SharedObjectsStorage::store() compares this time to tell whether a copy is older than the
    // one it holds.
    object.setDateTime(QDateTime::currentDateTime());
    object.setStored(true);
    object.setPermanent(true);
    object.genUid();
    return object;
}

bool PrintServiceSettings::operator==(const PrintServiceSettings &other) const
{
    return m_printerType == other.m_printerType && m_rs232Printer == other.m_rs232Printer
           && m_otherKeys == other.m_otherKeys;
}

} // namespace frprint
