#pragma once

#include <QString>

namespace bus {

// Who is on the bus, for this process. Every client that takes commands keeps a
// retained message on relayd/presence/<bus name>/<presence key> while it is connected:
// it removes it when it leaves, and the broker removes it through the client's last
// will when its connection breaks. Each message receiver follows them all and keeps a
// record of its own here, which a caller asks before it waits for an answer that
// cannot come.
//
// A record is complete once the broker has handed its receiver every presence it held
// after a connect; it is not while the receiver reconnects. Nobody is known to be absent
// without a complete record. Safe to use from any thread.
class RelaydPresence
{
public:
    // A complete record is there and no complete record has a client of busName.
    static bool isAbsent(const QString &busName);

    // For the message receivers.
    static quint64 addRecord();
    static void removeRecord(quint64 record);
    // Forgets what the record holds, for a new connection; not complete.
    static void restart(quint64 record);
    static void complete(quint64 record);
    static void breakOff(quint64 record);
    static void arrived(quint64 record, const QString &busName, const QString &presenceKey);
    static void left(quint64 record, const QString &busName, const QString &presenceKey);
};

} // namespace bus
