/*
 * Reads and edits the settings object of the bus through one variant map, which load() or
 * setFromObject() fills and the getters look up at each call. Nothing is cached beside the map, so
 * a setter's change shows at once in the getters and in content(), but it reaches the bus only
 * when a caller publishes that content. The serial line is put together from the map and the
 * devices table. The static table() stands apart: it uses no settings and reads a fresh device
 * table for each call.
 */
#include "fscbussettings.h"

#include "qtkit/virtualserialports.h"
#include "relayd/relaydobject.h"
#include "relayd/secretmask.h"
#include "relayd/sharedobjectsstorage.h"
#include "vorncore/clichetable.h"
#include "vorncore/frdevicessettingstable.h"
#include "vorncore/frdiscountssettingstable.h"
#include "vorncore/frdiscountstable.h"
#include "vorncore/frmoneytypestable.h"
#include "vorncore/frofdtransportsettings.h"
#include "vorncore/frpasswords.h"
#include "vorncore/frsectionstable.h"
#include "vorncore/frtaxestable.h"
#include "vorncore/frtypeandmodes.h"
#include "vorncore/frwirelesssettingstable.h"
#include "vorncore/hostrs232interfacesettings.h"
#include "zunderclient/zunderbus.h"

// The Cyrillic letters take two bytes each in UTF-8, so this text must be read with fromUtf8;
// fromLatin1 would turn each byte into a character of its own.
const char FscBusSettings::DEFAULT_KKT_NAME[] = "КЕССА-01-ФА";
// The hexadecimal text of the bytes 00 01 00 00 01.
const char FscBusSettings::DEFAULT_KKT_VERSION[] = "0001000001";

namespace {

namespace key {
const char FS_CLIENT_ID[] = "fsClientId";
const char REMOTE_CASHIER[] = "remoteCashier";
const char REMOTE_CASHIER_PSW[] = "remoteCashierPsw";
const char REMOTE_INN[] = "remoteInn";
const char KKT_NAME[] = "vornKKtName";
const char KKT_VERSION[] = "vornKKtVersion";
const char KKT_MODEL[] = "vornKktModel";
// Names a nested map: the six local and global keys below are looked up inside it by fsSetting(),
// while hostRs after them belongs to the top level again, like the keys above.
const char FS_SETTINGS[] = "fsSettings";
const char LOCAL_HTTPS[] = "localHttps";
const char LOCAL_IP[] = "localIP";
const char LOCAL_PORT[] = "localPort";
const char GLOBAL_HTTPS[] = "globalHttps";
const char GLOBAL_IP[] = "globalIP";
const char GLOBAL_PORT[] = "globalPort";
const char HOST_RS[] = "hostRs";
} // namespace key

// Makes a new table on each call, so two callers never share one object and neither sees the
// other's unsaved changes. A failed load drops the table and returns null, so a caller can't
// mistake an unread table for an empty one.
template<typename Table>
QSharedPointer<core::ZunderSettingsTable> loadedTable()
{
    QSharedPointer<Table> table(new Table);
    if (!table->load())
        return {};
    return table;
}

} // namespace

FscBusSettings::FscBusSettings() = default;

void FscBusSettings::load()
{
    bus::SharedObjectsStorage storage;
    bus::RelaydObject object;
    // An object that comes back without the expected name is turned away by setFromObject, and the
    // map stays as it was.
    storage.get(QString::fromLatin1(core::zunderbus::SETTINGS_OBJECT_NAME), object);
    setFromObject(object);
}

bool FscBusSettings::setFromObject(const bus::RelaydObject &object)
{
    if (object.name() != QLatin1String(core::zunderbus::SETTINGS_OBJECT_NAME))
        return false;
    // Replaces the whole map rather than merging into it: values set earlier through the setters
    // are lost unless the object carries them too.
    m_content = object.content();
    return true;
}

QString FscBusSettings::text(const char *key) const
{
    return m_content.value(QString::fromLatin1(key)).toString();
}

QVariant FscBusSettings::fsSetting(const char *key) const
{
    // When fsSettings is absent or is no map, toMap() gives an empty map and the lookup an invalid
    // variant, which the getters turn into an empty string or port 0.
    return m_content.value(QString::fromLatin1(key::FS_SETTINGS))
            .toMap()
            .value(QString::fromLatin1(key));
}

QString FscBusSettings::fsClientId() const
{
    return text(key::FS_CLIENT_ID);
}

QString FscBusSettings::remoteCashier() const
{
    return text(key::REMOTE_CASHIER);
}

QString FscBusSettings::remoteCashierPassword() const
{
    return text(key::REMOTE_CASHIER_PSW);
}

QString FscBusSettings::remoteInn() const
{
    // Spaces around the stored value are dropped, so a value of blanks alone reads as empty, just
    // like a missing key.
    return text(key::REMOTE_INN).trimmed();
}

// The identity keys fall back only when absent: an empty name is a name.
QString FscBusSettings::vornKktName() const
{
    const QString k = QString::fromLatin1(key::KKT_NAME);
    return m_content.contains(k) ? m_content.value(k).toString()
                                 : QString::fromUtf8(DEFAULT_KKT_NAME);
}

QString FscBusSettings::vornKktVersion() const
{
    const QString k = QString::fromLatin1(key::KKT_VERSION);
    return m_content.contains(k) ? m_content.value(k).toString()
                                 : QString::fromLatin1(DEFAULT_KKT_VERSION);
}

quint16 FscBusSettings::vornKktModel() const
{
    const QString k = QString::fromLatin1(key::KKT_MODEL);
    // Only a missing key gives the default 200. A key that is present but holds text that is no
    // number gives 0, because toUInt() returns 0 when it fails.
    return m_content.contains(k) ? quint16(m_content.value(k).toUInt()) : DEFAULT_KKT_MODEL;
}

QString FscBusSettings::localHttps() const
{
    // Upper case makes the spelling in the object irrelevant to readers: a boolean true and the
    // text "True" both come out as "TRUE".
    return fsSetting(key::LOCAL_HTTPS).toString().toUpper();
}

QString FscBusSettings::localIp() const
{
    return fsSetting(key::LOCAL_IP).toString();
}

quint16 FscBusSettings::localPort() const
{
    return quint16(fsSetting(key::LOCAL_PORT).toUInt());
}

QString FscBusSettings::globalHttps() const
{
    return fsSetting(key::GLOBAL_HTTPS).toString().toUpper();
}

QString FscBusSettings::globalIp() const
{
    return fsSetting(key::GLOBAL_IP).toString();
}

quint16 FscBusSettings::globalPort() const
{
    return quint16(fsSetting(key::GLOBAL_PORT).toUInt());
}

void FscBusSettings::setVornKktName(const QString &name)
{
    // Changes this one key and keeps the rest, so content() can be published afterwards without
    // losing the remote server's settings.
    m_content.insert(QString::fromLatin1(key::KKT_NAME), name);
}

void FscBusSettings::setVornKktVersion(const QString &version)
{
    m_content.insert(QString::fromLatin1(key::KKT_VERSION), version);
}

void FscBusSettings::setVornKktModel(quint16 model)
{
    m_content.insert(QString::fromLatin1(key::KKT_MODEL), int(model));
}

core::HostRs232InterfaceSettings FscBusSettings::hostRsSettings() const
{
    core::HostRs232InterfaceSettings settings;
    core::FrDevicesSettingsTable devices;
    devices.load();
    // An empty port name names no port: the table decides as if the key were absent.
    const QString port = text(key::HOST_RS).trimmed();
    // With no port name and another connection type in the table, the default-made settings are
    // returned untouched. Otherwise the speed comes from the table, even for a port named by
    // hostRs; without that name the port name stays the default one.
    if (!port.isEmpty() || devices.hostConnectionType() == 1) {
        qtkit::Rs232PortSettings portSettings = settings.portSettings();
        portSettings.setBaudRate(qint32(devices.hostConnectionBaudrate()));
        // A virtual port of the com0com stand-in is opened by its link.
        if (!port.isEmpty())
            portSettings.setPortName(qtkit::VirtualSerialPorts::systemLocation(text(key::HOST_RS)));
        // portSettings is a copy, so the speed and the port name take effect only by being put
        // back here.
        settings.setPortSettings(portSettings);
    }
    return settings;
}

QSharedPointer<core::ZunderSettingsTable> FscBusSettings::table(int number)
{
    switch (number) {
    // This table is read by refresh() where the others use load(), so it can't go through
    // loadedTable().
    case core::FrTypeAndModes::NUMBER: {
        QSharedPointer<core::FrTypeAndModes> table(new core::FrTypeAndModes);
        if (!table->refresh())
            return {};
        return table;
    }
    case core::FrPasswords::NUMBER:
        return loadedTable<core::FrPasswords>();
    case core::FrDiscountsSettingsTable::NUMBER:
        return loadedTable<core::FrDiscountsSettingsTable>();
    case core::ClicheTable::NUMBER:
        return loadedTable<core::ClicheTable>();
    case core::FrSectionsTable::NUMBER:
        return loadedTable<core::FrSectionsTable>();
    case core::FrDevicesSettingsTable::NUMBER:
        return loadedTable<core::FrDevicesSettingsTable>();
    case core::FrMoneyTypesTable::NUMBER:
        return loadedTable<core::FrMoneyTypesTable>();
    case core::FrTaxesTable::NUMBER:
        return loadedTable<core::FrTaxesTable>();
    case core::FrDiscountsTable::NUMBER:
        return loadedTable<core::FrDiscountsTable>();
    case core::FrWirelessSettingsTable::NUMBER:
        return loadedTable<core::FrWirelessSettingsTable>();
    case core::FrOfdTransportSettings::NUMBER:
        return loadedTable<core::FrOfdTransportSettings>();
    // An unknown number gives the same null pointer as a failed read; callers have to check for
    // null in either case.
    default:
        return {};
    }
}

QString FscBusSettings::logText() const
{
    return bus::maskedText(m_content);
}
