// What a register command costs kovar in system calls. The real kovar serves a point-of-sale
// client on the road's stand-ins; once a first check has been sold (so that the folders and
// files a sale needs are there), strace is attached to every thread of kovar, the client
// sells checks one after the other (two positions, three tags, a payment, the close: eight
// commands), and strace is taken off once every receipt is printed and every check's file
// is gone. The figure is every system call of kovar's threads in that time, the server's
// and the print service's share included, divided by the commands sent:
//
//     kovar_e2e_syscalls [--before <older kovar binary>] [--runs <n>] [--owner <login>]
//                        [--trace <file>] [checks, default 20]
//
// Given an older kovar binary, it measures that one too, in the same run, and prints each
// figure beside the one it had before. --trace keeps strace's whole trace of the last run
// of this build's kovar in the file, to see where the calls go. Needs strace; the account
// that runs it is the account kovar runs as, so run it once as root and once as an
// ordinary account to see both. --owner, run as root, gives kovar's profile folder to that
// account once kovar runs, as a shop's desktop user owns it while svcwarden runs kovar as
// root: root then works there with that account's rights.

#include "benchsetup.h"
#include "kovarroad.h"
#include "registerclient.h"
#include "roadsale.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <QDirIterator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int CommandsPerCheck = 8;
// Every figure that reaches this share of a command in either binary gets a line.
constexpr double ShownShare = 0.5;

// Runs the event loop until the condition holds, at most msecs: the stand-ins of this
// process serve kovar meanwhile.
bool runUntil(const std::function<bool()> &done, int msecs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

// The calls of each system call in strace's summary (-c -U calls,name): a line of the
// count and the name each, "total" among them.
QMap<QString, double> parseSummary(const QByteArray &summary)
{
    QMap<QString, double> calls;
    for (const QByteArray &line : summary.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        const double count = fields.first().toDouble(&ok);
        if (ok && fields.size() == 2)
            calls.insert(QString::fromLatin1(fields.last()), count);
    }
    return calls;
}

// Gives the folder and everything in it to the account, links not followed, and lets every
// account pass the folder above it, as every account passes /var/lib.
bool giveAway(const QString &folder, const passwd &account)
{
    if (::chmod(QFile::encodeName(QFileInfo(folder).path()).constData(), 0711) != 0)
        return false;
    QStringList names {folder};
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        names << entries.next();
    return std::all_of(names.cbegin(), names.cend(), [&account](const QString &name) {
        return ::lchown(QFile::encodeName(name).constData(), account.pw_uid, account.pw_gid) == 0;
    });
}

class SyscallRun
{
public:
    SyscallRun(const QString &strace, const QString &binary, int checks, const passwd *owner)
        : m_strace(strace)
        , m_binary(binary)
        , m_checks(checks)
        , m_owner(owner)
    { }

    QString errorString() const { return m_error; }

    // The calls a register command costs, by system call name ("total" for all of them).
    bool measure(QMap<QString, double> *perCommand, const QString &traceFile)
    {
        qputenv("KOVAR_BINARY", m_binary.toLocal8Bit());
        KovarRoad road;
        m_road = &road;
        if (!road.startForVentrix())
            return fail(QStringLiteral("the road did not come up: ") + road.errorString());
        if (m_owner && !giveAway(road.profile(), *m_owner))
            return fail(QStringLiteral("cannot give the profile folder away"));
        RegisterClient client;
        if (!client.connect())
            return fail(QStringLiteral("no link to kovar"));
        FrCommandsController &controller = client.controller();
        if (client.code(controller.sendSetModeCommand(REGISTRATION_MODE)) != 0)
            return fail(QStringLiteral("kovar refused the registration mode"));
        // The first check makes the folders and opens what stays open.
        if (!sell(client, 0, 1))
            return false;

        QTemporaryFile summary;
        if (!summary.open())
            return fail(QStringLiteral("no file for strace's summary"));
        const QString out = traceFile.isEmpty() ? summary.fileName() : traceFile;
        QProcess strace;
        strace.setProcessChannelMode(QProcess::SeparateChannels);
        const QString pid = QString::number(road.kovarPid());
        strace.start(m_strace, {QStringLiteral("-f"),
                                traceFile.isEmpty() ? QStringLiteral("-c") : QStringLiteral("-C"),
                                QStringLiteral("-U"), QStringLiteral("calls,name"),
                                QStringLiteral("-o"), out, QStringLiteral("-p"), pid});
        if (!strace.waitForStarted())
            return fail(QStringLiteral("strace did not start: ") + strace.errorString());
        // With -f strace takes every thread of the process, and then says "attached" on its
        // error output.
        QByteArray said;
        if (!runUntil(
                    [&] {
                        said += strace.readAllStandardError();
                        return said.contains("attached") || strace.state() == QProcess::NotRunning;
                    },
                    20000)
            || strace.state() == QProcess::NotRunning)
            return fail(QStringLiteral("strace did not attach to kovar: ")
                        + QString::fromLocal8Bit(said));

        const bool sold = sell(client, 1, m_checks);
        strace.terminate();
        if (!strace.waitForFinished(20000))
            return fail(QStringLiteral("strace did not end"));
        if (!sold)
            return false;
        client.code(controller.sendModeExitCommand());
        road.stopKovar();

        QFile file(out);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("strace wrote no summary"));
        const QByteArray text = file.readAll();
        const QMap<QString, double> calls
                = parseSummary(text.mid(text.lastIndexOf("calls syscall")));
        if (!calls.contains(QStringLiteral("total")))
            return fail(QStringLiteral("strace's summary has no total"));
        const double commands = double(m_checks) * CommandsPerCheck;
        for (auto it = calls.cbegin(); it != calls.cend(); ++it)
            perCommand->insert(it.key(), it.value() / commands);
        return true;
    }

private:
    bool fail(const QString &what)
    {
        m_error = what;
        if (m_road)
            m_error += QStringLiteral("\nkovar's log: ") + m_road->kovarLog().right(4000);
        return false;
    }

    // Sells checks until every receipt is printed and kovar has let go of every check.
    bool sell(RegisterClient &client, int first, int count)
    {
        const int printedBefore = m_road->printService->documents().size();
        for (int i = first; i < first + count; ++i) {
            for (const SaleStep &step : saleSteps(QStringLiteral("buyer%1@example.com").arg(i))) {
                if (client.code(step.send(client.controller())) != 0)
                    return fail(QStringLiteral("kovar refused %1").arg(QLatin1String(step.name)));
            }
        }
        if (!runUntil(
                    [&] {
                        return m_road->printService->documents().size() >= printedBefore + count
                               && m_road->pendingChecks().isEmpty();
                    },
                    120000))
            return fail(QStringLiteral("not every receipt was printed"));
        return true;
    }

    QString m_strace;
    QString m_binary;
    int m_checks;
    const passwd *m_owner;
    KovarRoad *m_road = nullptr;
    QString m_error;
};

void printFigures(const std::vector<QMap<QString, double>> &before,
                  const std::vector<QMap<QString, double>> &after)
{
    const auto medianOf = [](const std::vector<QMap<QString, double>> &runs, const QString &name) {
        std::vector<double> values;
        for (const auto &run : runs)
            values.push_back(run.value(name));
        return median(values);
    };
    QStringList names;
    for (const auto *runs : {&before, &after}) {
        for (const auto &run : *runs) {
            for (auto it = run.cbegin(); it != run.cend(); ++it) {
                if (it.key() != QLatin1String("total") && !names.contains(it.key()))
                    names << it.key();
            }
        }
    }
    const auto shown = [&](const QString &name) {
        return (!before.empty() && medianOf(before, name) >= ShownShare)
               || medianOf(after, name) >= ShownShare;
    };
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const QString &name) { return !shown(name); }),
                names.end());
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        return medianOf(after, a) > medianOf(after, b);
    });
    names.prepend(QStringLiteral("total"));
    const bool withBefore = !before.empty();
    std::printf("%-34s %10s %10s\n", "system calls per register command",
                withBefore ? "before" : "", "after");
    for (const QString &name : names) {
        const QString label = name == QLatin1String("total") ? QStringLiteral("all system calls")
                                                             : QStringLiteral("  ") + name;
        std::printf("%-34s %10s %10.1f\n", qPrintable(label),
                    withBefore ? qPrintable(QString::number(medianOf(before, name), 'f', 1)) : "",
                    medianOf(after, name));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString beforeBinary;
    QString traceFile;
    QString ownerLogin;
    int runs = 1;
    int checks = 20;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--before") && i + 1 < arguments.size())
            beforeBinary = arguments.at(++i);
        else if (arguments.at(i) == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = std::max(1, arguments.at(++i).toInt());
        else if (arguments.at(i) == QLatin1String("--owner") && i + 1 < arguments.size())
            ownerLogin = arguments.at(++i);
        else if (arguments.at(i) == QLatin1String("--trace") && i + 1 < arguments.size())
            traceFile = QDir::current().absoluteFilePath(arguments.at(++i));
        else
            checks = std::max(1, arguments.at(i).toInt());
    }
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return benchFailure("strace is not installed (apt-get install strace):",
                            QStringLiteral("no system calls can be counted"));
    if (!beforeBinary.isEmpty() && !QFile::exists(beforeBinary))
        return benchFailure("no older kovar at", beforeBinary);
    // Only its ids are kept: the user database's own copy goes with the next look-up.
    passwd ownerEntry = {};
    const passwd *owner = nullptr;
    if (!ownerLogin.isEmpty()) {
        const passwd *found = ::getpwnam(QFile::encodeName(ownerLogin).constData());
        if (!found || ::geteuid() != 0)
            return benchFailure("--owner needs root and an account named", ownerLogin);
        ownerEntry.pw_uid = found->pw_uid;
        ownerEntry.pw_gid = found->pw_gid;
        owner = &ownerEntry;
    }

    const BenchSetup setup;
    const QString afterBinary
            = qEnvironmentVariable("KOVAR_BINARY_DIR") + QStringLiteral("/service/kovar");

    std::vector<QMap<QString, double>> before;
    std::vector<QMap<QString, double>> after;
    for (int run = 0; run < runs; ++run) {
        if (!beforeBinary.isEmpty()) {
            SyscallRun older(strace, beforeBinary, checks, owner);
            before.emplace_back();
            if (!older.measure(&before.back(), QString()))
                return benchFailure("before:", older.errorString());
        }
        SyscallRun newer(strace, afterBinary, checks, owner);
        after.emplace_back();
        if (!newer.measure(&after.back(), run == runs - 1 ? traceFile : QString()))
            return benchFailure("after:", newer.errorString());
    }
    std::printf(
            "%d checks of %d commands a run, %d run(s), kovar running as uid %u%s\n", checks,
            CommandsPerCheck, runs, unsigned(::geteuid()),
            owner ? qPrintable(QStringLiteral(" in a profile folder of uid %1").arg(owner->pw_uid))
                  : "");
    printFigures(before, after);
    return 0;
}
