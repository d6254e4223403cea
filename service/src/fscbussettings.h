#pragma once

#include <QSharedPointer>
#include <QString>
#include <QVariantMap>

namespace bus {
class RelaydObject;
}
namespace core {
class HostRs232InterfaceSettings;
class ZunderSettingsTable;
} // namespace core

// The service's view of the bus object "settings.zunder": the remote fiscal server's
// credentials and endpoints, the host serial port and the emulated register's identity.
// A local value: each reader loads it when it needs it, so it always sees the object
// the bus holds at that moment.
class FscBusSettings
{
public:
    static const char DEFAULT_KKT_NAME[];
    static const char DEFAULT_KKT_VERSION[];
    static constexpr quint16 DEFAULT_KKT_MODEL = 200;

    FscBusSettings();

    // Takes the object from the bus client's shared-object storage; without one every
    // getter gives its default.
    void load();
    // False, and nothing changed, for an object of another name.
    bool setFromObject(const bus::RelaydObject &object);
    QVariantMap content() const { return m_content; }

    QString fsClientId() const;
    QString remoteCashier() const;
    QString remoteCashierPassword() const;
    QString remoteInn() const;
    QString vornKktName() const;
    QString vornKktVersion() const;
    quint16 vornKktModel() const;
    QString localHttps() const;
    QString localIp() const;
    quint16 localPort() const;
    QString globalHttps() const;
    QString globalIp() const;
    quint16 globalPort() const;
    // The object carries no registration number.
    QString frRegNumber() const { return QString(); }

    void setVornKktName(const QString &name);
    void setVornKktVersion(const QString &version);
    void setVornKktModel(quint16 model);

    // The serial line on which the protocol is served: the port named by "hostRs" (the link
    // of a virtual port of that name when there is one), else the devices table's choice.
    core::HostRs232InterfaceSettings hostRsSettings() const;

    // The loaded device table of that number, or null when there is no such table or
    // its file cannot be read.
    static QSharedPointer<core::ZunderSettingsTable> table(int number);

    // The content for a log line: secrets masked.
    QString logText() const;

private:
    QString text(const char *key) const;
    QVariant fsSetting(const char *key) const;

    QVariantMap m_content;
};
