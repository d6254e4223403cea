#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

namespace core {

// The fiscal core's link to the fiscal data operator (OFD).
class OfdSettings
{
public:
    // The operators whose settings are known, by the operator's INN as text; the url
    // of each entry is the operator's web site.
    static const QMap<QString, OfdSettings> SUPPORTED_OFD;

    OfdSettings() = default;
    OfdSettings(const QString &url, const QString &address, quint16 port, quint16 queryInterval);

    QString url() const { return m_url; }
    void setUrl(const QString &url) { m_url = url; }
    QString address() const { return m_address; }
    void setAddress(const QString &address) { m_address = address; }
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    // How often the fiscal storage is asked for messages to pass on to the operator.
    quint16 queryInterval() const { return m_queryInterval; }
    void setQueryInterval(quint16 interval) { m_queryInterval = interval; }

    // Keys "url", "address", "port", "queryInterval".
    QVariantMap toMap() const;
    // False, with a log line, when a key is missing or holds a bad value; those fields
    // are then empty or at their defaults.
    bool setMap(const QVariantMap &map);

    bool operator==(const OfdSettings &other) const;
    bool operator!=(const OfdSettings &other) const { return !(*this == other); }

private:
    QString m_url;
    QString m_address;
    quint16 m_port = 0;
    quint16 m_queryInterval = 0;
};

} // namespace core
