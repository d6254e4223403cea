/*
 * Blocks a caller on a condition by running a nested event loop, where a poll timer tests the
 * condition, the time limit and the owner's survival on one thread.
 */
#include "zunderclient/localwait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace core {

LocalWait::LocalWait(QObject *owner, int timeoutMs)
    : m_owner(owner)
    , m_timeoutMs(timeoutMs)
{ }

bool LocalWait::until(const std::function<bool()> &done, const std::function<void(int)> &progress)
{
    if (done())
        return true;

    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    bool result = false;
    int lastShare = -1;

    poll.setInterval(POLL_INTERVAL_MS);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The owner is tested before done(), since a condition that captures the owner must not
        // run once it is destroyed.
        if (m_owner.isNull()) {
            loop.quit();
            return;
        }
        if (done()) {
            result = true;
            loop.quit();
            return;
        }
        const qint64 elapsed = clock.elapsed();
        if (elapsed >= m_timeoutMs) {
            loop.quit();
            return;
        }
        // With a limit of 30000 ms and 450 ms elapsed the share is 1; it stays below 100 here, as
        // a full wait has already left above.
        const int share = m_timeoutMs > 0 ? int(elapsed * 100 / m_timeoutMs) : 100;
        if (progress && share > lastShare) {
            lastShare = share;
            progress(share);
        }
    });
    if (m_owner)
        QObject::connect(m_owner, &QObject::destroyed, &loop, &QEventLoop::quit);

    clock.start();
    poll.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result && !m_owner.isNull();
}

} // namespace core
