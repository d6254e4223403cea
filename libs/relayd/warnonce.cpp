/*
 * Remembers each distinct text until the process ends, in one set that all threads share under a
 * mutex.
 */
#include "relayd/warnonce.h"

#include <QDebug>
#include <QMutex>
#include <QSet>

namespace bus {

void warnOnce(const QString &message)
{
    static QMutex mutex;
    static QSet<QString> reported;
    QMutexLocker locker(&mutex);
    if (reported.contains(message))
        return;
    reported.insert(message);
    qWarning().noquote() << message;
}

} // namespace bus
