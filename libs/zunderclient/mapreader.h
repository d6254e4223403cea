#pragma once

#include <QStringList>
#include <QVariantMap>

class QDateTime;

namespace core {

// Reads the fields of a map that came over the bus or out of a table file.
// A value of the wrong type or out of range, and a required key that is missing,
// give the caller's default and are remembered; report() then logs one line that
// names the keys, never their values, so that no password reaches the log.
class MapReader
{
public:
    enum Presence { Required, Optional };

    MapReader(const QVariantMap &map, const char *what);

    bool contains(const QString &key) const { return m_map.contains(key); }

    QString text(const QString &key, const QString &defaultValue = QString(),
                 Presence presence = Required);
    // Integral numbers from 0 to max only: no rounding of fractions, no wrapping of
    // negative values, no numbers written as text.
    quint64 unsignedNumber(const QString &key, quint64 max, quint64 defaultValue = 0,
                           Presence presence = Required);
    qint64 signedNumber(const QString &key, qint64 defaultValue = 0, Presence presence = Required);
    bool boolean(const QString &key, bool defaultValue = false, Presence presence = Required);
    QVariantMap map(const QString &key, Presence presence = Required);
    QVariantList list(const QString &key, Presence presence = Required);
    // A date-time in RFC 2822 form; an empty text is a null date-time.
    QDateTime rfc2822DateTime(const QString &key, Presence presence = Required);

    bool isClean() const { return m_missing.isEmpty() && m_bad.isEmpty(); }
    // Logs the problems found so far, if any; returns isClean().
    bool report() const;

private:
    const QVariant *find(const QString &key, Presence presence);
    void markBad(const QString &key) { m_bad << key; }

    const QVariantMap &m_map;
    const char *m_what;
    QStringList m_missing;
    QStringList m_bad;
};

} // namespace core
