// Checks through the whole road on this machine: a point-of-sale client sells over TCP
// through the real kovar, one check after the other; the remote fiscal server stand-in
// registers each and the print service stand-in prints each receipt. Prints the checks
// per second, the round trip of one register command (median and 99th percentile),
// and kovar's CPU and memory once it is idle again.
//
//     kovar_e2e_road [checks, default 300]

#include "benchsetup.h"
#include "kovarroad.h"
#include "registerclient.h"
#include "roadsale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int IdleSampleMs = 5000;

double percentile(std::vector<qint64> values, double share)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(share * double(values.size())));
    return double(values.at(index)) / 1000.0;
}

// User and system CPU time of a process, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

QByteArray statusLine(qint64 pid, const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return QByteArray();
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).simplified();
    }
    return QByteArray();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int checks = argc > 1 ? std::max(1, atoi(argv[1])) : 300;
    const BenchSetup setup;

    KovarRoad road;
    if (!road.startForVentrix())
        return benchFailure("the road did not come up:", road.errorString());
    RegisterClient client;
    if (!client.connect())
        return benchFailure("no link to kovar");
    if (client.code(client.controller().sendSetModeCommand(REGISTRATION_MODE)) != 0)
        return benchFailure("kovar refused the registration mode");

    std::vector<qint64> roundTrips;
    roundTrips.reserve(size_t(checks) * 8);
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < checks; ++i) {
        for (const SaleStep &step : saleSteps(QStringLiteral("buyer%1@example.com").arg(i))) {
            QElapsedTimer one;
            one.start();
            if (client.code(step.send(client.controller())) != 0)
                return benchFailure("kovar refused a step:", QString::fromLatin1(step.name));
            roundTrips.push_back(one.nsecsElapsed() / 1000);
        }
    }
    const double closedSeconds = double(total.nsecsElapsed()) / 1e9;
    if (!QTest::qWaitFor([&] { return road.printService->documents().size() >= checks; }, 120000))
        return benchFailure("not every receipt was printed; kovar's log:",
                            road.kovarLog().right(4000));
    const double printedSeconds = double(total.nsecsElapsed()) / 1e9;

    // Idle: the client is connected, nothing is sold.
    const qint64 pid = road.kovarPid();
    const qint64 ticksBefore = cpuTicks(pid);
    QTest::qWait(IdleSampleMs);
    const qint64 idleTicks = cpuTicks(pid) - ticksBefore;
    const double idleCpu
            = 100.0 * double(idleTicks) / double(sysconf(_SC_CLK_TCK)) / (IdleSampleMs / 1000.0);

    std::printf("checks: %d, %zu register commands\n", checks, roundTrips.size());
    std::printf("checks closed per second: %.1f\n", checks / closedSeconds);
    std::printf("checks registered and printed per second: %.1f\n", checks / printedSeconds);
    std::printf("command round trip: median %.2f ms, 99th percentile %.2f ms\n",
                percentile(roundTrips, 0.5), percentile(roundTrips, 0.99));
    std::printf("kovar idle: CPU %.2f %% over %d s, resident memory %s (peak %s)\n", idleCpu,
                IdleSampleMs / 1000, statusLine(pid, "VmRSS:").constData(),
                statusLine(pid, "VmHWM:").constData());
    client.code(client.controller().sendModeExitCommand());
    return road.stopKovar() ? 0 : benchFailure("kovar did not stop");
}
