#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

namespace bus {

// Who is on the bus, for this process. Every client that takes commands keeps a
// retained message on relayd/presence/<bus name>/<presence key> while it is connected:
// it removes it when it leaves, and the broker removes it through the client's last
// will when its connection breaks. A client that confirms what it has done and keeps a
// session says so in its presence, and its last will leaves word that it is away with
// its session kept, until that session ends. Each message receiver follows them all and
// keeps a record of its own here, which a caller asks before it waits for an answer that
// cannot come, or for a confirmation.
//
// A record is complete once the broker has handed its receiver every presence it held
// after a connect; it is not while the receiver reconnects. Nobody is known to be absent
// without a complete record. Safe to use from any thread.
class RelaydPresence
{
public:
    // What the complete records say of the clients of a bus name, the first that holds.
    enum class State {
        // No complete record.
        Unknown,
        // One is on the bus and confirms what it has done.
        Confirming,
        // One is away, and the broker keeps its session, and the commands for it there, until
        // it comes back; it confirms what it does then.
        AwayConfirming,
        // One is on the bus and confirms nothing: a client that does not confirm, or one of
        // a library that knows no confirmations.
        Present,
        // None is on the bus. A client that announces nothing counts as absent too.
        Absent,
    };

    // What a presence message says.
    struct Word
    {
        bool online = true;
        bool confirms = false;
    };
    // "online", "online confirms", "away confirms"; an empty payload removes a presence.
    static QByteArray payload(const Word &word);
    // Any other payload is that of a client on the bus, as clients before the confirmations
    // announced themselves.
    static Word wordOf(const QByteArray &payload);

    static State stateOf(const QString &busName);
    // A complete record is there and no complete record has a client of busName on the bus.
    static bool isAbsent(const QString &busName);

    // For the message receivers.
    static quint64 addRecord();
    static void removeRecord(quint64 record);
    // Forgets what the record holds, for a new connection; not complete.
    static void restart(quint64 record);
    static void complete(quint64 record);
    static void breakOff(quint64 record);
    // until: when the broker drops the word (a retained message's expiry).
    static void arrived(quint64 record, const QString &busName, const QString &presenceKey,
                        const Word &word, QDeadlineTimer until = QDeadlineTimer::Forever);
    static void left(quint64 record, const QString &busName, const QString &presenceKey);
};

} // namespace bus
