// How soon the real kovar sends a waiting check once the remote fiscal server is back.
// For each outage, the server stand-in goes down, a point-of-sale client sells one check
// over TCP (kovar tries it and keeps it), the server stays away for the outage and comes
// back on its port; the figures are the time from its return to the first POST of the
// check and to its printed receipt.
//
//     kovar_e2e_resend [outage seconds ..., default 1 3 10 40]

#include "benchsetup.h"
#include "kovarroad.h"
#include "roadsale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

namespace {

const QString CheckPath = QStringLiteral("/fiscalCheck.json");

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> outages;
    for (int i = 1; i < argc; ++i)
        outages << std::max(0, atoi(argv[i]));
    if (outages.isEmpty())
        outages = {1, 3, 10, 40};
    const BenchSetup setup;

    KovarRoad road;
    if (!road.startForVentrix())
        return benchFailure("the road did not come up:", road.errorString());

    QElapsedTimer sinceReturn;
    qint64 firstPostMs = -1;
    QObject::connect(&road.server, &StubHttpServer::requestHandled, &road.server,
                     [&](const QString &path) {
                         if (path == CheckPath && firstPostMs < 0 && sinceReturn.isValid())
                             firstPostMs = sinceReturn.elapsed();
                     });
    for (int i = 0; i < outages.size(); ++i) {
        road.stopServer();
        sellOnce(QStringLiteral("away%1@example.com").arg(i));
        if (!QTest::qWaitFor([&] { return road.pendingChecks().size() == 1; }, 30000))
            return benchFailure("the check was not kept while the server was away");
        QTest::qWait(outages.at(i) * 1000);
        sinceReturn.invalidate();
        firstPostMs = -1;
        if (!road.startServer())
            return benchFailure("the server did not come back:", road.errorString());
        sinceReturn.start();
        const int printed = road.printService->documents().size();
        if (!QTest::qWaitFor([&] { return road.printService->documents().size() > printed; },
                             120000))
            return benchFailure("the check was not printed after the server came back");
        const qint64 printedMs = sinceReturn.elapsed();
        std::printf("outage %d s: first POST %.2f s after the server's return, receipt "
                    "printed after %.2f s\n",
                    outages.at(i), double(firstPostMs) / 1000.0, double(printedMs) / 1000.0);
        std::fflush(stdout);
    }
    return road.stopKovar() ? 0 : benchFailure("kovar did not stop");
}
