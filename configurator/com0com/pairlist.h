#pragma once

#include <QString>
#include <QVector>

// One virtual null-modem pair: two port names and the relay process that joins them.
struct NullModemPair
{
    int number = 0;
    QString portA;
    QString portB;
    // 0 while no relay runs.
    qint64 relay = 0;
};

// The pairs made so far, kept in a JSON file, so that later calls, from this program or
// another one, find their relays again.
class PairList
{
public:
    static constexpr int MaxPairs = 100;

    explicit PairList(const QString &path);

    // A missing file is an empty list. A file that cannot be read or understood is logged
    // and left as it is: false, and nothing may be saved over it.
    bool load();
    bool save() const;

    const QVector<NullModemPair> &pairs() const { return m_pairs; }
    bool holds(const QString &port) const;
    // The lowest number no pair has, or -1 when every number is taken.
    int freeNumber() const;
    void append(const NullModemPair &pair);
    bool take(int number, NullModemPair *pair);
    void setRelay(int number, qint64 relay);

private:
    QString m_path;
    QVector<NullModemPair> m_pairs;
};
