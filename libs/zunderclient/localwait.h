#pragma once

#include <QPointer>

#include <functional>

class QObject;

namespace core {

// Waits in a local event loop, so that the bus client's queued signals still reach
// the waiting thread, until a condition holds, the time runs out or the owner is
// destroyed. User input waits in the queue meanwhile: the caller blocks, as a
// synchronous call should.
class LocalWait
{
public:
    static constexpr int POLL_INTERVAL_MS = 5;

    LocalWait(QObject *owner, int timeoutMs);

    // Checks done() at once and then every poll interval. progress, when given, gets the
    // share of the time spent (0 to 100) whenever it grows. True when done() held.
    bool until(const std::function<bool()> &done,
               const std::function<void(int)> &progress = std::function<void(int)>());

    // After until() returned: the owner was destroyed while it waited.
    bool ownerGone() const { return m_owner.isNull(); }

private:
    QPointer<QObject> m_owner;
    int m_timeoutMs;
};

} // namespace core
