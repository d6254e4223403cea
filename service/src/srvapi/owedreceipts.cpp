/*
 * Keeps one process-wide set of session ids under a mutex; settle wakes the waiters when it takes
 * out the last id. An id added twice counts once, and one settle clears it.
 */
#include "srvapi/owedreceipts.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QWaitCondition>

namespace {

struct Owed
{
    QMutex mutex;
    QWaitCondition settled;
    QSet<QString> sessionIds;
};

Owed &owed()
{
    static Owed instance;
    return instance;
}

} // namespace

void OwedReceipts::add(const QString &sessionId)
{
    Owed &all = owed();
    const QMutexLocker locker(&all.mutex);
    all.sessionIds.insert(sessionId);
}

void OwedReceipts::settle(const QString &sessionId)
{
    Owed &all = owed();
    const QMutexLocker locker(&all.mutex);
    if (all.sessionIds.remove(sessionId) && all.sessionIds.isEmpty())
        all.settled.wakeAll();
}

bool OwedReceipts::waitUntilNoneOwed(QDeadlineTimer deadline)
{
    Owed &all = owed();
    QMutexLocker locker(&all.mutex);
    // Tested again after each wake, since another check may be added before the waiter has the
    // mutex back. An empty set gives true even past the deadline.
    while (!all.sessionIds.isEmpty()) {
        if (deadline.hasExpired())
            return false;
        all.settled.wait(&all.mutex, deadline);
    }
    return true;
}

int OwedReceipts::count()
{
    Owed &all = owed();
    const QMutexLocker locker(&all.mutex);
    return all.sessionIds.size();
}
