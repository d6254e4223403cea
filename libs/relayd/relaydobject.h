#pragma once

#include <QDateTime>
#include <QDebug>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace bus {

// A shared object on the bus: the bus keeps the newest copy of a stored or permanent
// object under its name and hands it to every client that follows the name.
class RelaydObject
{
public:
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    QVariantMap content() const { return m_content; }
    void setContent(const QVariantMap &content) { m_content = content; }

    QString uid() const { return m_uid; }
    void setUid(const QString &uid) { m_uid = uid; }
    // Gives the object a fresh uid and returns it.
    QString genUid();

    QDateTime dateTime() const { return m_dateTime; }
    void setDateTime(const QDateTime &dateTime) { m_dateTime = dateTime; }

    QString publisher() const { return m_publisher; }
    void setPublisher(const QString &publisher) { m_publisher = publisher; }

    bool isPermanent() const { return m_permanent; }
    void setPermanent(bool permanent) { m_permanent = permanent; }

    bool isStored() const { return m_stored; }
    void setStored(bool stored) { m_stored = stored; }

    // false keeps the content out of every log line.
    bool isLogged() const { return m_logged; }
    void setIsLogged(bool logged) { m_logged = logged; }

    // Compact JSON with the keys name, content, uid, time, publisher, permanent,
    // stored and logged.
    QByteArray toJson() const;
    // Every key must be there with its type and name and uid must not be empty;
    // otherwise the result is false, out is left alone and error tells why.
    static bool fromJson(const QByteArray &json, RelaydObject &out, QString *error = nullptr);

    bool operator==(const RelaydObject &other) const;
    bool operator!=(const RelaydObject &other) const { return !(*this == other); }

private:
    QString m_name;
    QVariantMap m_content;
    QString m_uid;
    QDateTime m_dateTime;
    QString m_publisher;
    bool m_permanent = false;
    bool m_stored = false;
    bool m_logged = true;
};

// One line of bounded length (logLineText). Secrets in the content are masked; an object
// that is not logged shows none of it.
QDebug operator<<(QDebug dbg, const RelaydObject &object);

} // namespace bus

Q_DECLARE_METATYPE(bus::RelaydObject)
