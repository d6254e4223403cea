#pragma once

#include <QStringList>
#include <QVariantMap>

class QDate;
class QDateTime;

namespace qtkit {
class FixNumber;
}

namespace fiscal {

// Reads a map that came from the bus, the server or a file. A missing key or a value of
// the wrong type gives the empty or default value; report() then writes one log line
// naming every such key, so bad input is visible but never fatal.
class MapReader
{
public:
    enum Need { Required, Optional };

    MapReader(const QVariantMap &map, const char *what);

    bool has(const QString &key) const { return m_map.contains(key); }
    QVariant raw(const QString &key) const { return m_map.value(key); }

    QString text(const QString &key, Need need = Required);
    bool flag(const QString &key, Need need = Required);
    // An unsigned number not above max; anything else reads as 0.
    quint64 number(const QString &key, quint64 max, Need need = Required)
    {
        return numberOr(key, max, 0, need);
    }
    // The same with fallback in place of 0.
    quint64 numberOr(const QString &key, quint64 max, quint64 fallback, Need need = Required);
    qint64 signedNumber(const QString &key, Need need = Required);
    QDate date(const QString &key, Need need = Required);
    QDateTime dateTime(const QString &key, Need need = Required);
    QVariantMap map(const QString &key, Need need = Required);
    QVariantList list(const QString &key, Need need = Required);
    // A qtkit::FixNumber map, brought to the given scale.
    qtkit::FixNumber fixNumber(const QString &key, unsigned scale, Need need = Required);

    bool hasProblems() const { return !m_missing.isEmpty() || !m_wrong.isEmpty(); }
    QStringList problems() const;
    // Logs the problems found so far, if any.
    void report() const;

    // Records with a short and a long key set pick their key with this.
    static QString key(bool longKeys, const char *shortKey, const char *longKey)
    {
        return QLatin1String(longKeys ? longKey : shortKey);
    }

    // The date-time form every map of this library uses.
    static QString dateTimeText(const QDateTime &dt);
    static QString dateText(const QDate &date);

private:
    bool present(const QString &key, Need need);
    void wrong(const QString &key) { m_wrong << key; }

    QVariantMap m_map;
    const char *m_what;
    QStringList m_missing;
    QStringList m_wrong;
};

} // namespace fiscal
