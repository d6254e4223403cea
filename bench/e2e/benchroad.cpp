// Checks through the whole road on this machine: point-of-sale clients talk over TCP to
// the real kovar, the remote fiscal server stand-in registers each check and the print
// service stand-in prints each receipt. Prints what a register command, a check and an
// idle kovar cost:
//
//   - a register command's round trip (the median of state requests) on an idle register
//     and with a check open;
//   - register commands per second through one kovar with one client and with four;
//   - checks per second, closed and registered and printed, one client selling one check
//     after the other (two positions, three tags, a payment, the close: eight commands;
//     opening and closing each ask the print service whether it can print), and kovar's
//     CPU time per check over them;
//   - a check of ten positions from its opening until its receipt is printed (median);
//   - kovar's CPU and memory once it is idle again, a client connected.
//
// Given an older kovar binary, it measures that one too, in the same run and on the same
// stand-ins, and prints each figure beside the one it had before:
//
//     kovar_e2e_road [--before <older kovar binary>] [--runs <n>] [checks, default 300]
//
// With several runs each figure is the median of its runs, the binaries taking turns.

#include "benchsetup.h"
#include "kovarroad.h"
#include "registerclient.h"
#include "roadsale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int IdleSampleMs = 5000;
constexpr int RoundTrips = 200;
constexpr int IdleRoundTrips = 60;
// Longer than any poll of the task worker's: each idle request meets an idle register.
constexpr int IdlePauseMs = 150;
constexpr int ThroughputMs = 3000;
constexpr int LongChecks = 10;
constexpr int LongCheckPositions = 10;
constexpr quint8 SaleCheck = 1;
constexpr int Cash = 1;

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(share * double(values.size()))));
}

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// User and system CPU time of a process and all its threads, in milliseconds.
double cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nan("");
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const qint64 ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    return 1000.0 * double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// A line of /proc/<pid>/status in megabytes, such as VmRSS.
double statusMb(qint64 pid, const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nan("");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).simplified().split(' ').value(0).toDouble() / 1024.0;
    }
    return std::nan("");
}

// Runs the event loop for msecs: the stand-ins of this process serve kovar meanwhile.
// (QTest's waits sleep between their passes, which would hold kovar up.)
void runEventLoop(int msecs)
{
    QEventLoop loop;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the print service has printed that many documents, at most
// msecs; false when it has not.
bool waitForPrinted(PrintServiceStub &printService, int documents, int msecs)
{
    if (printService.documents().size() >= documents)
        return true;
    QEventLoop loop;
    QObject::connect(&printService, &PrintServiceStub::documentPrinted, &loop, [&] {
        if (printService.documents().size() >= documents)
            loop.quit();
    });
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
    return printService.documents().size() >= documents;
}

struct Figure
{
    const char *name;
    const char *unit;
    // Whether more is better.
    bool higherIsBetter;
    std::vector<double> before;
    std::vector<double> after;
};

enum FigureId {
    IdleRoundTrip,
    OpenCheckRoundTrip,
    OpenCheckRoundTrip99,
    CommandsOneClient,
    CommandsFourClients,
    ChecksClosed,
    ChecksPrinted,
    CpuPerCheck,
    LongCheckToPrinted,
    IdleCpu,
    IdleMemory,
};

std::vector<Figure> figureTable()
{
    return {
            {"command round trip, idle register (median)", "ms", false, {}, {}},
            {"command round trip, check open (median)", "ms", false, {}, {}},
            {"command round trip, check open (99th percentile)", "ms", false, {}, {}},
            {"commands per second, 1 client", "/s", true, {}, {}},
            {"commands per second, 4 clients", "/s", true, {}, {}},
            {"checks closed per second", "/s", true, {}, {}},
            {"checks registered and printed per second", "/s", true, {}, {}},
            {"kovar CPU per check", "ms", false, {}, {}},
            {"10-position check, open to printed (median)", "ms", false, {}, {}},
            {"kovar idle CPU", "%", false, {}, {}},
            {"kovar resident memory, idle", "MB", false, {}, {}},
    };
}

// Keeps one client sending state requests, each as soon as the last is answered.
class Pump
{
public:
    explicit Pump(RegisterClient &client)
        : m_client(client)
    {
        FrCommandsController &controller = m_client.controller();
        const auto answered = [this](quint8 tid) {
            if (tid != m_tid)
                return;
            ++m_done;
            m_tid = 0;
            if (m_running)
                send();
        };
        QObject::connect(&controller, &FrCommandsController::assyncAnswer, &m_context, answered);
        QObject::connect(&controller, &FrCommandsController::assyncError, &m_context, answered);
    }

    void start()
    {
        m_running = true;
        send();
    }
    void stop() { m_running = false; }
    bool idle() const { return m_tid == 0; }
    int done() const { return m_done; }

private:
    void send() { m_tid = m_client.controller().sendGetFrStateCommand(false); }

    RegisterClient &m_client;
    // The pump's answers end with it.
    QObject m_context;
    quint8 m_tid = 0;
    int m_done = 0;
    bool m_running = false;
};

class RoadRun
{
public:
    RoadRun(const QString &binary, int checks)
        : m_binary(binary)
        , m_checks(checks)
    { }

    QString errorString() const { return m_error; }

    // Measures everything into figures[i].before or .after.
    bool measure(std::vector<Figure> &figures, bool before)
    {
        m_figures = &figures;
        m_before = before;
        qputenv("KOVAR_BINARY", m_binary.toLocal8Bit());
        KovarRoad road;
        m_road = &road;
        if (!road.startForVentrix())
            return fail(QStringLiteral("the road did not come up: ") + road.errorString());
        RegisterClient client;
        if (!client.connect())
            return fail(QStringLiteral("no link to kovar"));

        const bool measured = roundTrips(client) && throughput() && sales(client)
                              && longChecks(client) && idle();
        client.code(client.controller().sendModeExitCommand());
        if (!road.stopKovar())
            return fail(QStringLiteral("kovar did not stop"));
        return measured;
    }

private:
    void put(FigureId id, double value)
    {
        Figure &figure = m_figures->at(size_t(id));
        (m_before ? figure.before : figure.after).push_back(value);
    }

    bool fail(const QString &what)
    {
        m_error = what;
        if (m_road)
            m_error += QStringLiteral("\nkovar's log: ") + m_road->kovarLog().right(4000);
        return false;
    }

    bool ok(RegisterClient &client, quint8 tid, const char *what)
    {
        if (client.code(tid) == 0)
            return true;
        return fail(QStringLiteral("kovar refused %1").arg(QLatin1String(what)));
    }

    // State requests one after the other, each timed from sending to its answer; with a
    // pause before each, so that the register is idle when it comes.
    bool timeStateRequests(RegisterClient &client, int count, std::vector<double> &times,
                           int pauseMs = 0)
    {
        for (int i = 0; i < count; ++i) {
            if (pauseMs > 0)
                runEventLoop(pauseMs);
            QElapsedTimer one;
            one.start();
            if (!client.answerOf(client.controller().sendGetFrStateCommand(false)).received)
                return fail(QStringLiteral("a state request got no answer"));
            times.push_back(milliseconds(one));
        }
        return true;
    }

    bool roundTrips(RegisterClient &client)
    {
        FrCommandsController &controller = client.controller();
        std::vector<double> idleTimes;
        if (!timeStateRequests(client, IdleRoundTrips, idleTimes, IdlePauseMs))
            return false;
        put(IdleRoundTrip, median(idleTimes));

        std::vector<double> openTimes;
        if (!ok(client, controller.sendSetModeCommand(REGISTRATION_MODE), "the registration mode")
            || !ok(client, controller.sendCheckOpenCommand(SaleCheck), "a check")
            || !timeStateRequests(client, RoundTrips, openTimes)
            || !ok(client, controller.sendCheckCancelCommand(), "the cancel")
            || !ok(client, controller.sendModeExitCommand(), "the mode exit"))
            return false;
        put(OpenCheckRoundTrip, median(openTimes));
        put(OpenCheckRoundTrip99, percentile(openTimes, 0.99));
        return true;
    }

    // Clients of their own: the answers a pump leaves behind are no one else's.
    bool throughput()
    {
        std::vector<std::unique_ptr<RegisterClient>> clients;
        for (int i = 0; i < 4; ++i) {
            clients.push_back(std::make_unique<RegisterClient>());
            if (!clients.back()->connect())
                return fail(QStringLiteral("no link to kovar for a further client"));
        }
        for (const int count : {1, 4}) {
            std::vector<std::unique_ptr<Pump>> pumps;
            for (int i = 0; i < count; ++i)
                pumps.push_back(std::make_unique<Pump>(*clients.at(size_t(i))));
            QElapsedTimer window;
            window.start();
            for (auto &pump : pumps)
                pump->start();
            runEventLoop(ThroughputMs);
            int done = 0;
            for (auto &pump : pumps) {
                done += pump->done();
                pump->stop();
            }
            const double seconds = milliseconds(window) / 1000.0;
            put(count == 1 ? CommandsOneClient : CommandsFourClients, double(done) / seconds);
            if (!QTest::qWaitFor(
                        [&pumps] {
                            return std::all_of(pumps.begin(), pumps.end(),
                                               [](const auto &pump) { return pump->idle(); });
                        },
                        20000))
                return fail(QStringLiteral("state requests were left unanswered"));
        }
        return true;
    }

    bool printedAtLeast(int documents, int msecs = 120000)
    {
        return waitForPrinted(*m_road->printService, documents, msecs);
    }

    bool sales(RegisterClient &client)
    {
        FrCommandsController &controller = client.controller();
        if (!ok(client, controller.sendSetModeCommand(REGISTRATION_MODE), "the registration mode"))
            return false;
        const int printedBefore = m_road->printService->documents().size();
        const double cpuBefore = cpuMs(m_road->kovarPid());
        QElapsedTimer total;
        total.start();
        for (int i = 0; i < m_checks; ++i) {
            for (const SaleStep &step : saleSteps(QStringLiteral("buyer%1@example.com").arg(i))) {
                if (!ok(client, step.send(controller), step.name))
                    return false;
            }
        }
        const double closedMs = milliseconds(total);
        if (!printedAtLeast(printedBefore + m_checks))
            return fail(QStringLiteral("not every receipt was printed"));
        const double printedMs = milliseconds(total);
        const double cpu = cpuMs(m_road->kovarPid()) - cpuBefore;
        put(ChecksClosed, 1000.0 * m_checks / closedMs);
        put(ChecksPrinted, 1000.0 * m_checks / printedMs);
        put(CpuPerCheck, cpu / m_checks);
        return true;
    }

    bool longChecks(RegisterClient &client)
    {
        FrCommandsController &controller = client.controller();
        const qtkit::FixNumber noDiscount(100, qint64(0));
        std::vector<double> times;
        for (int check = 0; check < LongChecks; ++check) {
            const int printedBefore = m_road->printService->documents().size();
            QElapsedTimer timer;
            timer.start();
            if (!ok(client, controller.sendCheckOpenCommand(SaleCheck), "a long check"))
                return false;
            for (int i = 0; i < LongCheckPositions; ++i) {
                const QByteArray name = RegisterClient::text(QStringLiteral("Товар %1").arg(i + 1));
                const quint8 tid
                        = controller
                                  .sendRegPostionCommand(name, qtkit::FixNumber(100, 1000 + i),
                                                         qtkit::FixNumber(1000, 1000), 0,
                                                         noDiscount, 0, 2, 1, QByteArray(), false)
                                  .tid();
                if (!ok(client, tid, "a position"))
                    return false;
            }
            if (!ok(client,
                    controller.sendCheckPaymentCommand(qtkit::FixNumber(100, qint64(100000)), Cash),
                    "the payment")
                || !ok(client,
                       controller.sendCheckCloseCommand(qtkit::FixNumber(100, qint64(0)), Cash),
                       "the close"))
                return false;
            if (!printedAtLeast(printedBefore + 1, 30000))
                return fail(QStringLiteral("a long check was not printed"));
            times.push_back(milliseconds(timer));
        }
        put(LongCheckToPrinted, median(times));
        return true;
    }

    bool idle()
    {
        const qint64 pid = m_road->kovarPid();
        // What the sales left behind settles first.
        runEventLoop(1000);
        const double before = cpuMs(pid);
        QElapsedTimer window;
        window.start();
        runEventLoop(IdleSampleMs);
        put(IdleCpu, 100.0 * (cpuMs(pid) - before) / milliseconds(window));
        put(IdleMemory, statusMb(pid, "VmRSS:"));
        return true;
    }

    QString m_binary;
    int m_checks;
    std::vector<Figure> *m_figures = nullptr;
    bool m_before = false;
    KovarRoad *m_road = nullptr;
    QString m_error;
};

QString number(double value)
{
    if (std::isnan(value))
        return QStringLiteral("-");
    return QString::number(value, 'f', value >= 100 ? 0 : value >= 10 ? 1 : 2);
}

void printFigures(const std::vector<Figure> &figures, bool withBefore)
{
    std::printf("%-52s %12s %12s %9s\n", "figure", withBefore ? "before" : "", "after",
                withBefore ? "ratio" : "");
    for (const Figure &figure : figures) {
        const double after = median(figure.after);
        QString line
                = QStringLiteral("%1 %2 %3")
                          .arg(QLatin1String(figure.name), -52)
                          .arg(withBefore ? number(median(figure.before)) + QLatin1Char(' ')
                                                    + QLatin1String(figure.unit)
                                          : QString(),
                               12)
                          .arg(number(after) + QLatin1Char(' ') + QLatin1String(figure.unit), 12);
        if (withBefore) {
            const double before = median(figure.before);
            const double ratio = figure.higherIsBetter ? after / before : before / after;
            line += QStringLiteral(" %1").arg(std::isfinite(ratio)
                                                      ? QStringLiteral("%1x").arg(number(ratio))
                                                      : QStringLiteral("-"),
                                              9);
        }
        std::printf("%s\n", qPrintable(line));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString beforeBinary;
    int runs = 1;
    int checks = 300;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--before") && i + 1 < arguments.size())
            beforeBinary = arguments.at(++i);
        else if (arguments.at(i) == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = std::max(1, arguments.at(++i).toInt());
        else
            checks = std::max(1, arguments.at(i).toInt());
    }
    if (!beforeBinary.isEmpty() && !QFile::exists(beforeBinary))
        return benchFailure("no older kovar at", beforeBinary);

    const BenchSetup setup;
    const QString afterBinary
            = qEnvironmentVariable("KOVAR_BINARY_DIR") + QStringLiteral("/service/kovar");

    std::vector<Figure> figures = figureTable();
    for (int run = 0; run < runs; ++run) {
        if (!beforeBinary.isEmpty()) {
            RoadRun before(beforeBinary, checks);
            if (!before.measure(figures, true))
                return benchFailure("before:", before.errorString());
        }
        RoadRun after(afterBinary, checks);
        if (!after.measure(figures, false))
            return benchFailure("after:", after.errorString());
    }
    std::printf("%d checks a run, %d run(s), %d cores\n", checks, runs,
                int(sysconf(_SC_NPROCESSORS_ONLN)));
    printFigures(figures, !beforeBinary.isEmpty());
    return 0;
}
