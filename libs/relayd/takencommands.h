#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QQueue>
#include <QSet>
#include <QString>

#include <list>

namespace bus {

// What a receiver has taken of the commands sent to it, by uid, so that it does each one
// once however often it comes: the broker hands a receiver that was away or hung what it
// had not acknowledged yet again, and a sender that waits for a confirmation sends a command
// again, under its uid, until the confirmation reaches it.
//
// A command that is to be confirmed may come again for as long as its sender waits for the
// confirmation or the broker keeps a copy for the receiver's session: it is remembered from
// the moment it is taken, and once done for DoneLifetimeMs after its last copy came, whatever
// other commands pass meanwhile. At most ConfirmedCapacity of them are remembered, more
// receipts than a register prints in a day; beyond that the one seen longest ago goes first.
// Of the other commands, which nobody sends again, the last PlainCapacity uids are
// remembered, against the broker's copies.
class TakenCommands
{
public:
    enum class Seen {
        // Not taken yet, or its last taking failed: to be done.
        New,
        // Taken and not done yet: its confirmation follows when it is.
        InHand,
        // Done: to be confirmed again, not done again.
        Done,
    };

    static constexpr int PlainCapacity = 4096;
    static constexpr int ConfirmedCapacity = 16384;
    // The broker keeps a session a day after its client left (RelaydConnection).
    static constexpr qint64 DoneLifetimeMs = 24 * 3600 * 1000;

    TakenCommands();

    // A command nobody confirms: true the first time among the last PlainCapacity.
    bool isNew(const QString &uid);
    // A command to be confirmed: what became of it before; it is in hand from now on when
    // it was New.
    Seen take(const QString &uid);
    void done(const QString &uid);
    // Not done: the next copy that comes is taken again.
    void failed(const QString &uid);

    // How many confirmed commands are remembered.
    int confirmedCount() const { return int(m_confirmed.size()); }

private:
    struct Entry
    {
        QString uid;
        bool done = false;
        // On the clock, when its last copy came.
        qint64 lastSeenMs = 0;
    };
    using Order = std::list<Entry>;

    // Forgets the done ones whose time is over, and the oldest beyond the capacity.
    void prune();

    QSet<QString> m_plainSeen;
    QQueue<QString> m_plainOrder;
    // Least recently seen first.
    Order m_confirmed;
    QHash<QString, Order::iterator> m_byUid;
    QElapsedTimer m_clock;
    bool m_toldOfCapacity = false;
};

} // namespace bus
