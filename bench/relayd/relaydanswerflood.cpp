// The shared storage under a flood of answers no call waits for, with a request now and
// then whose answer a call does wait for: answers handled per second, and how many of
// them the store kept (only the expected ones).
//
//     relayd_answerflood [answers, default 100000] [one expected in, default 100]

#include "relayd/relaydcommand.h"
#include "relayd/sharedobjectsstorage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

namespace {

bus::RelaydCommand answerTo(const QString &uid)
{
    bus::RelaydCommand answer;
    answer.setName(QStringLiteral("pong"));
    answer.genUid();
    answer.setParentUid(uid);
    return answer;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 100000;
    const int every = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 100;

    bus::SharedObjectsStorage storage;
    QStringList expected;
    int kept = 0;
    QElapsedTimer watch;
    watch.start();
    for (int i = 0; i < count; ++i) {
        if (i % every == 0) {
            const QString uid = QStringLiteral("expected-%1").arg(i);
            storage.expectAnswer(uid);
            expected.append(uid);
            kept += storage.store(answerTo(uid)) ? 1 : 0;
        } else {
            kept += storage.store(answerTo(QStringLiteral("unasked-%1").arg(i))) ? 1 : 0;
        }
    }
    const qint64 elapsed = qMax<qint64>(1, watch.elapsed());
    int found = 0;
    for (const QString &uid : qAsConst(expected))
        found += storage.takeCmd(uid).isAnswer() ? 1 : 0;

    std::printf("%d answers in %lld ms: %.0f answers/s; kept %d, all %d expected ones %s\n", count,
                elapsed, count * 1000.0 / elapsed, kept, int(expected.size()),
                found == expected.size() ? "arrived" : "did NOT all arrive");
    return found == expected.size() && kept == expected.size() ? 0 : 1;
}
