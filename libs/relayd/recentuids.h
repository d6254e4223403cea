#pragma once

#include <QQueue>
#include <QSet>
#include <QString>

namespace bus {

// The uids of the last commands a receiver took, so that it takes none of them twice: the
// broker hands a receiver that was away or hung the commands it had not acknowledged yet
// again, and a sender sends a command again, under its uid, until the receiver confirms it.
class RecentUids
{
public:
    static constexpr int Capacity = 4096;

    // True the first time uid is seen among the last Capacity uids, and remembers it.
    bool isNew(const QString &uid);

private:
    QSet<QString> m_seen;
    QQueue<QString> m_order;
};

} // namespace bus
