#include "support/answerprobe.h"

#include "relayd/sharedobjectsstorage.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>

#include <algorithm>

namespace {

// A request whose answer was lost is sent again after this; one that is slow is not
// given up.
constexpr int ResendMs = 500;

} // namespace

bool sendUntilAnswered(const std::function<QString()> &send, int msecs)
{
    bus::SharedObjectsStorage storage;
    QStringList sent;
    const auto anyAnswered = [&] {
        return std::any_of(sent.cbegin(), sent.cend(),
                           [&](const QString &uid) { return storage.containsAnswer(uid); });
    };
    const QDeadlineTimer deadline(msecs);
    bool answered = false;
    while (!answered && !deadline.hasExpired()) {
        sent << send();
        answered = QTest::qWaitFor(anyAnswered,
                                   int(qMin<qint64>(ResendMs, deadline.remainingTime())));
    }
    // Requests reach the peer in the order they were sent: the answer to the last one
    // tells that the peer has taken every one that reached it.
    const bool reached
            = answered
              && QTest::qWaitFor([&] { return storage.containsAnswer(sent.constLast()); },
                                 int(deadline.remainingTime()));
    for (const QString &uid : qAsConst(sent))
        storage.takeCmd(uid);
    return reached;
}
