// How soon the real kovar sends a waiting check once the remote fiscal server is back.
// For each outage, the server stand-in goes down, a point-of-sale client sells one check
// over TCP (kovar tries it and keeps it), the server stays away for the outage and comes
// back on its port; the figures are the time from its return to the first POST of the
// check and to its printed receipt.
//
//     kovar_e2e_resend [outage seconds ..., default 1 3 10 40]

#include "kovarroad.h"
#include "roadsale.h"

#include "settings/frportsettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

const QString CheckPath = QStringLiteral("/fiscalCheck.json");

int fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> outages;
    for (int i = 1; i < argc; ++i)
        outages << std::max(0, atoi(argv[i]));
    if (outages.isEmpty())
        outages = {1, 3, 10, 40};
    QTemporaryDir profile;
    qputenv("ALLUSERSPROFILE", profile.path().toUtf8());
    qputenv("QTKIT_SYSTEM_CLOCK", "fake");
    if (qEnvironmentVariableIsEmpty("KOVAR_BINARY_DIR"))
        qputenv("KOVAR_BINARY_DIR", KOVAR_BUILD_DIR);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));

    KovarRoad road;
    if (!road.startBus() || !road.startServer() || !road.publishSettings() || !road.startKovar())
        return fail("the road did not come up:", road.errorString());
    FrPortSettings().setTcpPort(road.kovarPort());
    FrPortSettings().setConnPassword(QString::fromLatin1(CASHIER_PASSWORD));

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
            return fail("the check was not kept while the server was away");
        QTest::qWait(outages.at(i) * 1000);
        sinceReturn.invalidate();
        firstPostMs = -1;
        if (!road.startServer())
            return fail("the server did not come back:", road.errorString());
        sinceReturn.start();
        const int printed = road.printService->documents().size();
        if (!QTest::qWaitFor([&] { return road.printService->documents().size() > printed; },
                             120000))
            return fail("the check was not printed after the server came back");
        const qint64 printedMs = sinceReturn.elapsed();
        std::printf("outage %d s: first POST %.2f s after the server's return, receipt "
                    "printed after %.2f s\n",
                    outages.at(i), double(firstPostMs) / 1000.0, double(printedMs) / 1000.0);
        std::fflush(stdout);
    }
    return road.stopKovar() ? 0 : fail("kovar did not stop");
}
