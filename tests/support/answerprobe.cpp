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
    const auto answered = [&] {
        return std::any_of(sent.cbegin(), sent.cend(),
                           [&](const QString &uid) { return storage.containsAnswer(uid); });
    };
    const QDeadlineTimer deadline(msecs);
    bool reached = false;
    while (!reached && !deadline.hasExpired()) {
        sent << send();
        reached = QTest::qWaitFor(answered, int(qMin<qint64>(ResendMs, deadline.remainingTime())));
    }
    for (const QString &uid : qAsConst(sent))
        storage.takeCmd(uid);
    return reached;
}
