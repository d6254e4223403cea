// svcwarden, the services manager on Linux: how it reads its queue and finds the programs,
// that it starts a program again when it ends (after longer waits while it keeps ending),
// follows a queue written anew and stops its programs when it stops, that it announces
// itself while it runs, that the programs run with the rights of the queue's owner and a
// queue that others could have written is refused, and what it installs as a systemd unit.

#include "recorderrig.h"

#include "support/commandstandin.h"
#include "support/logcapture.h"

#include "svcwarden/programsupervisor.h"
#include "svcwarden/servicequeue.h"
#include "svcwarden/unitinstaller.h"
#include "svcwarden/warden.h"
#include "svcwarden/wardentimings.h"

#include "qtsolutions/serviceinstallcode.h"
#include "qtsolutions/servicepresence.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using svcwarden::ProgramSupervisor;
using svcwarden::ServiceQueue;
using svcwarden::WardenTimings;

Q_DECLARE_METATYPE(ServiceInstallCode)

namespace {

constexpr int WaitMs = 20000;
constexpr int RestartDelayMs = 50;
// Far longer than a program that exits at once takes, however busy the machine.
constexpr int SteadyRunMs = 3000;
// Long enough for a program that keeps ending to be started again a few times.
constexpr int QuietMs = 600;

// A queue of one row per name, as the configurator's templates write them.
QByteArray queueOf(const QStringList &names)
{
    QByteArray rows;
    for (const QString &name : names) {
        if (!rows.isEmpty())
            rows += ',';
        rows += QStringLiteral("{\"name\": \"%1\", \"exePath\": null, \"description\": \"Сервис\","
                               " \"workDir\": null, \"params\": [\"--serve\"]}")
                        .arg(name)
                        .toUtf8();
    }
    return "{\"defaultExePath\": null, \"services\": [" + rows + "]}";
}

bool changeGroup(const QString &path, gid_t gid)
{
    return ::lchown(QFile::encodeName(path).constData(), uid_t(-1), gid) == 0;
}

// Whether nobody but root is in root's group: it lists nobody else, and no other account
// has it as its own.
bool rootsGroupIsRootsAlone()
{
    const struct group *roots = ::getgrgid(0);
    if (!roots)
        return false;
    for (char **login = roots->gr_mem; *login; ++login) {
        if (qstrcmp(*login, "root") != 0)
            return false;
    }
    bool alone = true;
    ::setpwent();
    while (const struct passwd *account = ::getpwent())
        alone = alone && (account->pw_gid != 0 || account->pw_uid == 0);
    ::endpwent();
    return alone;
}

// What `id` tells of an account, and what its programs should find in their environment,
// in the form the recorder below writes.
QString expectedRecord(const QString &account, const QString &workDir)
{
    const struct passwd *entry = ::getpwnam(account.toLocal8Bit().constData());
    if (!entry)
        return QString();
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-G"), account});
    if (!id.waitForFinished(WaitMs) || id.exitCode() != 0)
        return QString();
    const QString groups = QString::fromLocal8Bit(id.readAllStandardOutput())
                                   .trimmed()
                                   .replace(QLatin1Char(' '), QLatin1Char(','));
    return QStringLiteral("%1 %2 %3 %4 %5 %5 %6")
            .arg(entry->pw_uid)
            .arg(entry->pw_gid)
            .arg(groups, QFile::decodeName(entry->pw_dir), account, workDir);
}

// A program that writes who it runs as (user, group, all its groups, HOME, USER, LOGNAME
// and its working folder) into the file named by its argument, then runs on.
const QByteArray RecorderScript = "#!/bin/sh\n"
                                  "echo \"$(id -u) $(id -g) $(id -G | tr ' ' ,) $HOME $USER "
                                  "$LOGNAME $(pwd)\" > \"$1.part\" && mv \"$1.part\" \"$1\"\n"
                                  "exec sleep 120\n";

// A user id that no account has.
uid_t unknownUid()
{
    uid_t uid = 4242420;
    while (::getpwuid(uid))
        ++uid;
    return uid;
}

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

bool parse(ServiceQueue &queue, const QByteArray &bytes)
{
    QString error;
    return queue.parse(bytes, &error);
}

// A program that runs until it is stopped (or two minutes have passed).
QList<CommandStandIn::Answer> runsOn()
{
    return {{QString(), 0, 120000}};
}

// Stand-ins of the two core services that run on once started with "--serve".
struct CoreStandIns
{
    CoreStandIns()
    {
        kovar.script({QStringLiteral("--serve")}, runsOn());
        zunder.script({QStringLiteral("--serve")}, runsOn());
    }

    bool isReady() const { return kovar.isReady() && zunder.isReady(); }
    // Where the warden finds them.
    QStringList folders() const
    {
        return {QFileInfo(kovar.programPath()).absolutePath(),
                QFileInfo(zunder.programPath()).absolutePath()};
    }

    CommandStandIn kovar {QStringLiteral("kovar")};
    CommandStandIn zunder {QStringLiteral("zunder")};
};

// A kovar stand-in under a supervisor that waits 20 ms before it starts a program again,
// twice as long each time the program keeps ending, at most 160 ms, and records the waits.
struct RestartRig
{
    explicit RestartRig(int steadyRunMs)
    {
        WardenTimings timings;
        timings.restartDelayMs = 20;
        timings.maxRestartDelayMs = 160;
        timings.steadyRunMs = steadyRunMs;
        WardenTimings::setCurrent(timings);
    }

    // Runs the queue of kovar, which answers "--serve" so.
    bool run(const QList<CommandStandIn::Answer> &answers)
    {
        kovar.script({QStringLiteral("--serve")}, answers);
        ServiceQueue queue;
        if (!parse(queue, queueOf({QStringLiteral("kovar.exe")})))
            return false;
        supervisor.run(queue);
        return true;
    }

    // The waits chosen before each start again, in order.
    QList<int> waits() const
    {
        QList<int> chosen;
        for (const QList<QVariant> &arguments : restarts)
            chosen << arguments.at(1).toInt();
        return chosen;
    }

    CommandStandIn kovar {QStringLiteral("kovar")};
    ProgramSupervisor supervisor {{QFileInfo(kovar.programPath()).absolutePath()}};
    QSignalSpy restarts {&supervisor, &ProgramSupervisor::restartScheduled};
};

// A program that finds its kernel without IPv6, as systemd looks: in a mount namespace of
// its own, its /proc/net, where the kernel's IPv6 would show, is empty. Takes root.
class WithoutIpv6Process : public QProcess
{
public:
    explicit WithoutIpv6Process(bool hidden)
        : m_hidden(hidden)
    { }

protected:
    void setupChildProcess() override
    {
        // The child's own /proc/self is the program's after exec.
        if (m_hidden
            && (::unshare(CLONE_NEWNS) != 0
                || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("none", "/proc/self/net", "tmpfs", 0, nullptr) != 0))
            ::_exit(126);
    }

private:
    bool m_hidden;
};

} // namespace

class TestSvcwarden : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void queueIsRead_data();
    void queueIsRead();
    void wrongQueueIsRefused_data();
    void wrongQueueIsRefused();
    void programIsFound_data();
    void programIsFound();

    void programThatEndsIsStartedAgain();
    void programThatKeepsEndingWaitsLongerEachTime();
    void programThatRanAWhileGetsTheShortWaitAgain();
    void stoppedProgramsEnd();
    void missingProgramRunsOnceItIsBack();
    void queueWrittenAnewChangesWhatRuns();
    void wardenWaitsForTheQueuesFolder();
    void programRunsWithTheRightsOfTheQueuesOwner_data();
    void programRunsWithTheRightsOfTheQueuesOwner();
    void queueOthersCouldHaveWrittenIsRefused_data();
    void queueOthersCouldHaveWrittenIsRefused();
    void programOthersCouldHaveChangedIsRefused_data();
    void programOthersCouldHaveChangedIsRefused();

    void unitRunsTheProgramWithItsQueue();
    void unitsAreWhatSystemdReads_data();
    void unitsAreWhatSystemdReads();
    void installRefusesAnAccount();
    void installSaysWhyWithItsExitCode_data();
    void installSaysWhyWithItsExitCode();
    void installHoldsTheRegisterPortFirst_data();
    void installHoldsTheRegisterPortFirst();
};

void TestSvcwarden::init()
{
    WardenTimings timings;
    timings.restartDelayMs = RestartDelayMs;
    WardenTimings::setCurrent(timings);
}

void TestSvcwarden::queueIsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("defaultExePath");
    QTest::addColumn<QStringList>("firstParams");

    QFile fsrv(QStringLiteral(KOVAR_SOURCE_DIR "/configurator/resources/srv/win_fsrv.queue"));
    QVERIFY(fsrv.open(QIODevice::ReadOnly));
    QTest::newRow("the fiscal server's template")
            << fsrv.readAll()
            << texts({"relayd.exe", "tillbase.exe", "slipd.exe", "kovar.exe", "webgate.exe",
                      "pulsegate.exe", "patchwell"})
            << QString() << QStringList();
    QTest::newRow("paths and parameters") << QByteArray(
            "{\"defaultExePath\": \"/opt/kassa\", \"services\": [{\"name\": \" kovar.exe \","
            " \"exePath\": \"/opt/kassa/kovar\", \"workDir\": \"/tmp\","
            " \"params\": [\"-v\", \"a b\"]}]}")
                                          << texts({"kovar.exe"}) << QStringLiteral("/opt/kassa")
                                          << texts({"-v", "a b"});
    QTest::newRow("no services") << QByteArray("{\"services\": []}") << QStringList() << QString()
                                 << QStringList();
}

void TestSvcwarden::queueIsRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    QFETCH(QString, defaultExePath);
    QFETCH(QStringList, firstParams);

    ServiceQueue queue;
    QString error;
    QVERIFY2(queue.parse(bytes, &error), qPrintable(error));
    QStringList read;
    for (const ServiceQueue::Program &program : queue.programs())
        read << program.name;
    QCOMPARE(read, names);
    QCOMPARE(queue.defaultExePath(), defaultExePath);
    if (!names.isEmpty())
        QCOMPARE(queue.programs().first().params, firstParams);
}

void TestSvcwarden::wrongQueueIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    QTest::newRow("not JSON") << QByteArray("{\"services\": [") << QStringLiteral("offset");
    QTest::newRow("no list") << QByteArray("{\"services\": {}}")
                             << QStringLiteral("no list of services");
    QTest::newRow("no name") << QByteArray(
            "{\"services\": [{\"name\": \"a\"}, {\"exePath\": null}]}")
                             << QStringLiteral("service 2 has no name");
    QTest::newRow("blank name") << QByteArray("{\"services\": [{\"name\": \"  \"}]}")
                                << QStringLiteral("service 1 has no name");
    QTest::newRow("path a number")
            << QByteArray("{\"services\": [{\"name\": \"a\", \"exePath\": 5}]}")
            << QStringLiteral("service 1 has a path that is no text");
    QTest::newRow("parameters a text")
            << QByteArray("{\"services\": [{\"name\": \"a\", \"params\": \"-v\"}]}")
            << QStringLiteral("service 1 has parameters that are no list");
    QTest::newRow("parameter a number")
            << QByteArray("{\"services\": [{\"name\": \"a\", \"params\": [1]}]}")
            << QStringLiteral("service 1 has a parameter that is no text");
    QTest::newRow("named twice") << QByteArray(
            "{\"services\": [{\"name\": \"a\"}, {\"name\": \"a\"}]}")
                                 << QStringLiteral("service a is named twice");
    // One program on Linux, which systemd's sockets of that name would go to twice.
    QTest::newRow("named twice, once with .exe")
            << QByteArray("{\"services\": [{\"name\": \"kovar\"}, {\"name\": \"Kovar.exe\"}]}")
            << QStringLiteral("service Kovar.exe is named twice");
    QTest::newRow("default path a list")
            << QByteArray("{\"defaultExePath\": [], \"services\": []}")
            << QStringLiteral("\"defaultExePath\" is neither a text nor null");
}

void TestSvcwarden::wrongQueueIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);

    ServiceQueue queue;
    QVERIFY(parse(queue, queueOf({QStringLiteral("kovar.exe")})));
    QString found;
    QVERIFY(!queue.parse(bytes, &found));
    QVERIFY2(found.contains(error), qPrintable(found));
    // A wrong queue leaves the one read before.
    QCOMPARE(queue.programs().size(), 1);
}

void TestSvcwarden::programIsFound_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ownPath");
    QTest::addColumn<QString>("defaultFolder");
    QTest::addColumn<QString>("found");

    QTest::newRow("without .exe") << "kovar.exe" << false << QString() << "second/kovar";
    QTest::newRow("as named") << "patchwell" << false << QString() << "first/patchwell";
    QTest::newRow("first folder first") << "both" << false << QString() << "first/both";
    QTest::newRow("own path") << "kovar.exe" << true << QString() << "first/patchwell";
    QTest::newRow("default folder only") << "kovar.exe" << false << "first" << QString();
    QTest::newRow("default folder") << "both" << false << "second"
                                    << "second/both";
    QTest::newRow("not there") << "zunder.exe" << false << QString() << QString();
    QTest::newRow("a folder in the name") << "../second/kovar" << false << QString() << QString();
    QTest::newRow("not a program") << "plain.txt" << false << QString() << QString();
}

void TestSvcwarden::programIsFound()
{
    QFETCH(QString, name);
    QFETCH(bool, ownPath);
    QFETCH(QString, defaultFolder);
    QFETCH(QString, found);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("first")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("second")));
    for (const QString &file : {QStringLiteral("first/patchwell"), QStringLiteral("first/both"),
                                QStringLiteral("second/kovar"), QStringLiteral("second/both"),
                                QStringLiteral("first/plain.txt")}) {
        QVERIFY(write(dir.filePath(file), "#"));
        if (!file.endsWith(QLatin1String(".txt")))
            QVERIFY(QFile::setPermissions(dir.filePath(file),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    ServiceQueue::Program program;
    program.name = name;
    if (ownPath)
        program.exePath = dir.filePath(QStringLiteral("first/patchwell"));
    const QString defaultExePath
            = defaultFolder.isEmpty() ? QString() : dir.filePath(defaultFolder);
    const QString expected = found.isEmpty() ? QString() : dir.filePath(found);
    QCOMPARE(program.executable(defaultExePath, {dir.filePath(QStringLiteral("first")),
                                                 dir.filePath(QStringLiteral("second"))}),
             expected);
}

void TestSvcwarden::programThatEndsIsStartedAgain()
{
    CommandStandIn kovar(QStringLiteral("kovar"));
    QVERIFY2(kovar.isReady(), qPrintable(kovar.errorString()));
    // Ends at once twice, then keeps running.
    kovar.script({QStringLiteral("--serve")},
                 {{QString(), 3}, {QString(), 0}, {QString(), 0, 120000}});
    ServiceQueue queue;
    QVERIFY(parse(queue, queueOf({QStringLiteral("kovar.exe")})));
    ProgramSupervisor supervisor({QFileInfo(kovar.programPath()).absolutePath()});
    QSignalSpy ended(&supervisor, &ProgramSupervisor::ended);
    supervisor.run(queue);
    QTRY_COMPARE_WITH_TIMEOUT(kovar.calls().size(), 3, WaitMs);
    QCOMPARE(ended.count(), 2);
    QCOMPARE(supervisor.running(), QStringList {QStringLiteral("kovar.exe")});
    QTest::qWait(QuietMs);
    QCOMPARE(kovar.calls().size(), 3);
    QCOMPARE(kovar.calls().first(), QStringList {QStringLiteral("--serve")});
}

void TestSvcwarden::programThatKeepsEndingWaitsLongerEachTime()
{
    // It never runs long enough to count as steady.
    RestartRig rig(WaitMs * 10);
    QVERIFY2(rig.kovar.isReady(), qPrintable(rig.kovar.errorString()));
    LogCapture log;

    // "The service is already running!"
    QVERIFY(rig.run({{QString(), 1}}));
    QTRY_VERIFY_WITH_TIMEOUT(rig.restarts.count() >= 6, WaitMs);
    rig.supervisor.stopAll();
    QCOMPARE(rig.waits().mid(0, 6), (QList<int> {20, 40, 80, 160, 160, 160}));
    // The first end is told, then once that it keeps ending, and nothing after that.
    QCOMPARE(log.count(QStringLiteral("kovar.exe ended with exit code 1; it is started again in "
                                      "0.02 s")),
             1);
    QCOMPARE(log.count(QStringLiteral("kovar.exe keeps ending soon after its start (the last "
                                      "time: ended with exit code 1)")),
             1);
    QCOMPARE(log.count(QStringLiteral("kovar.exe runs as process")), 2);
}

void TestSvcwarden::programThatRanAWhileGetsTheShortWaitAgain()
{
    RestartRig rig(SteadyRunMs);
    QVERIFY2(rig.kovar.isReady(), qPrintable(rig.kovar.errorString()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString release = dir.filePath(QStringLiteral("release"));
    LogCapture log;

    // Ends at once three times, then runs until the test lets it end, then ends at once.
    const CommandStandIn::Answer endsAtOnce {QString(), 1};
    QVERIFY(rig.run({endsAtOnce, endsAtOnce, endsAtOnce, {QString(), 1, 0, release}, endsAtOnce}));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("kovar.exe runs steadily again")), WaitMs);
    QCOMPARE(rig.waits(), (QList<int> {20, 40, 80}));
    QVERIFY(QFile(release).open(QIODevice::WriteOnly));
    QTRY_VERIFY_WITH_TIMEOUT(rig.restarts.count() >= 5, WaitMs);
    rig.supervisor.stopAll();
    QCOMPARE(rig.waits().mid(0, 5), (QList<int> {20, 40, 80, 20, 40}));
    QCOMPARE(log.count(QStringLiteral("kovar.exe runs steadily again")), 1);
    // Told again once it keeps ending anew.
    QCOMPARE(log.count(QStringLiteral("kovar.exe keeps ending soon after its start")), 2);
}

void TestSvcwarden::stoppedProgramsEnd()
{
    CommandStandIn kovar(QStringLiteral("kovar"));
    CommandStandIn slipd(QStringLiteral("slipd"));
    QVERIFY2(kovar.isReady() && slipd.isReady(), "no stand-ins");
    kovar.script({QStringLiteral("--serve")}, runsOn());
    slipd.script({QStringLiteral("--serve")}, runsOn());
    ServiceQueue queue;
    QVERIFY(parse(queue, queueOf({QStringLiteral("kovar.exe"), QStringLiteral("slipd.exe")})));
    ProgramSupervisor supervisor({QFileInfo(kovar.programPath()).absolutePath(),
                                  QFileInfo(slipd.programPath()).absolutePath()});
    QSignalSpy started(&supervisor, &ProgramSupervisor::started);
    supervisor.run(queue);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, WaitMs);
    // Both at work, not just started.
    QTRY_COMPARE_WITH_TIMEOUT(kovar.calls().size(), 1, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(slipd.calls().size(), 1, WaitMs);
    QList<qint64> pids;
    for (const QList<QVariant> &arguments : started)
        pids << arguments.at(1).toLongLong();

    supervisor.stopAll();
    QVERIFY(supervisor.running().isEmpty());
    for (const qint64 pid : pids)
        QVERIFY2(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), "a program still runs");
    // Nothing is started again after the stop.
    QTest::qWait(QuietMs);
    QCOMPARE(kovar.calls().size(), 1);
    QCOMPARE(slipd.calls().size(), 1);
}

// An upgrade that replaces the file, or a folder mounted late: the program is tried again
// with the growing waits until it is there, and the others run meanwhile.
void TestSvcwarden::missingProgramRunsOnceItIsBack()
{
    CommandStandIn kovar(QStringLiteral("kovar"));
    CommandStandIn slipd(QStringLiteral("slipd"));
    QVERIFY2(kovar.isReady() && slipd.isReady(), "no stand-ins");
    kovar.script({QStringLiteral("--serve")}, runsOn());
    slipd.script({QStringLiteral("--serve")}, runsOn());
    const QString program = kovar.programPath();
    const QString away = program + QStringLiteral(".away");
    QVERIFY(QFile::rename(program, away));
    ServiceQueue queue;
    QVERIFY(parse(queue, queueOf({QStringLiteral("kovar.exe"), QStringLiteral("slipd.exe")})));
    ProgramSupervisor supervisor(
            {QFileInfo(program).absolutePath(), QFileInfo(slipd.programPath()).absolutePath()});
    QSignalSpy restarts(&supervisor, &ProgramSupervisor::restartScheduled);
    LogCapture log;

    supervisor.run(queue);
    QTRY_VERIFY_WITH_TIMEOUT(restarts.count() >= 3, WaitMs);
    QVERIFY(log.contains(QStringLiteral("kovar.exe cannot be started: it is not found; it is "
                                        "started again in 0.05 s")));
    QCOMPARE(supervisor.running(), QStringList {QStringLiteral("slipd.exe")});
    QVERIFY(QFile::rename(away, program));
    QTRY_COMPARE_WITH_TIMEOUT(kovar.calls().size(), 1, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(
            supervisor.running(),
            (QStringList {QStringLiteral("kovar.exe"), QStringLiteral("slipd.exe")}), WaitMs);
}

void TestSvcwarden::queueWrittenAnewChangesWhatRuns()
{
    CoreStandIns programs;
    QVERIFY2(programs.isReady(), "no stand-ins");
    QTemporaryDir dir;
    const QString queuePath = dir.filePath(QStringLiteral("svcwarden/services.q"));
    QVERIFY(QDir().mkpath(QFileInfo(queuePath).absolutePath()));
    const QStringList common {QStringLiteral("relayd.exe"), QStringLiteral("slipd.exe")};
    QVERIFY(writeQueue(queuePath, queueOf(QStringList(common) << QStringLiteral("kovar.exe"))));

    svcwarden::Warden warden(queuePath, programs.folders());
    warden.start();
    QTRY_COMPARE_WITH_TIMEOUT(warden.supervisor()->running(),
                              QStringList {QStringLiteral("kovar.exe")}, WaitMs);

    // As the configurator's mode switch does it: the queue goes, a new one comes.
    QVERIFY(QFile::remove(queuePath));
    QVERIFY(writeQueue(queuePath, queueOf(QStringList(common) << QStringLiteral("zunder.exe"))));
    QTRY_COMPARE_WITH_TIMEOUT(warden.supervisor()->running(),
                              QStringList {QStringLiteral("zunder.exe")}, WaitMs);
    QCOMPARE(programs.kovar.calls().size(), 1);

    // A queue that cannot be read changes nothing.
    QVERIFY(writeQueue(queuePath, "{\"services\": ["));
    QTest::qWait(svcwarden::Warden::SETTLE_MS * 3);
    QCOMPARE(warden.supervisor()->running(), QStringList {QStringLiteral("zunder.exe")});

    // No queue, nothing runs.
    QVERIFY(QFile::remove(queuePath));
    QTRY_VERIFY_WITH_TIMEOUT(warden.supervisor()->running().isEmpty(), WaitMs);
    warden.stop();
    QCOMPARE(programs.zunder.calls().size(), 1);
}

// The queue's folders are made by the account that writes the queue, not by the warden,
// which runs as root; once the folder is there the warden announces itself in it, where the
// configurator looks whether svcwarden runs, and follows the queue.
void TestSvcwarden::wardenWaitsForTheQueuesFolder()
{
    CoreStandIns programs;
    QVERIFY2(programs.isReady(), "no stand-ins");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString profile = dir.filePath(QStringLiteral("TELVO"));
    const QString folder = profile + QStringLiteral("/.config/svcwarden");
    const QString queuePath = folder + QStringLiteral("/services.q");
    {
        svcwarden::Warden warden(queuePath, programs.folders());
        warden.start();
        QVERIFY(!QFileInfo::exists(profile));
        // The configurator, about to write the first queue, knows that it will be followed.
        QVERIFY(ServicePresence::isHeld(folder));

        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeQueue(queuePath, queueOf({QStringLiteral("kovar.exe")})));
        QTRY_COMPARE_WITH_TIMEOUT(warden.supervisor()->running(),
                                  QStringList {QStringLiteral("kovar.exe")}, WaitMs);
        QVERIFY(ServicePresence::isHeld(folder));
        // The lock has moved into the queue's folder: the one above is free again.
        QVERIFY(!ServicePresence::isHeld(dir.path()));

        // Its owner may remove the folder and make it again: the warden moves with it.
        QVERIFY(QFile::remove(queuePath));
        QVERIFY(QDir().rmdir(folder));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeQueue(queuePath, queueOf({QStringLiteral("kovar.exe")})));
        QTRY_VERIFY_WITH_TIMEOUT(ServicePresence::isHeld(folder), WaitMs);
    }
    QVERIFY(!ServicePresence::isHeld(folder));
}

void TestSvcwarden::programRunsWithTheRightsOfTheQueuesOwner_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("workDirOpen");
    // The queue names the working folder from its own folder.
    QTest::addColumn<bool>("relative");

    QTest::newRow("nobody") << "nobody" << true << false;
    QTest::newRow("daemon") << "daemon" << true << false;
    QTest::newRow("root") << "root" << true << false;
    // Entered with the warden's rights the program would reach through the closed folder.
    QTest::newRow("working folder closed to the owner") << "nobody" << false << false;
    QTest::newRow("relative working folder") << "nobody" << true << true;
    QTest::newRow("relative working folder, root") << "root" << true << true;
}

void TestSvcwarden::programRunsWithTheRightsOfTheQueuesOwner()
{
    QFETCH(QString, owner);
    QFETCH(bool, workDirOpen);
    QFETCH(bool, relative);
    if (::geteuid() != 0)
        QSKIP("Giving the queue to another account takes root");
    // The owner reaches the recorder and writes its record; only root enters "closed".
    RecorderRig rig;
    QVERIFY(rig.make(RecorderScript, {QStringLiteral("open"), QStringLiteral("closed/work")}));
    QVERIFY(changeMode(rig.path(QStringLiteral("closed")), 0700));
    QVERIFY(changeMode(rig.path(QStringLiteral("closed/work")), 0777));
    const QString workDir
            = rig.path(workDirOpen ? QStringLiteral("open") : QStringLiteral("closed/work"));
    QVERIFY(rig.writeQueue(
            relative ? QDir(rig.path(QStringLiteral("queue"))).relativeFilePath(workDir) : workDir,
            owner));
    const QString record = rig.record();

    LogCapture log;
    svcwarden::Warden warden(rig.queuePath(), {});
    warden.start();
    if (workDirOpen) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), WaitMs);
        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(recorded.readAll()).trimmed(),
                 expectedRecord(owner, workDir));
    } else {
        // It ends before it runs, and is never started with the warden's rights.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("recorder ended with exit code 127")),
                                 WaitMs);
        QVERIFY(!QFileInfo::exists(record));
    }
    warden.stop();
}

void TestSvcwarden::queueOthersCouldHaveWrittenIsRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("runningAfter");
    QTest::addColumn<QString>("logged");

    const QStringList kept {QStringLiteral("kovar.exe")};
    QTest::newRow("queue others may write")
            << "queue 0666" << kept << "other accounts may write it (mode 0666)";
    QTest::newRow("queue its group may write")
            << "queue 0620" << kept << "other accounts may write it (mode 0620)";
    QTest::newRow("folder above others may write")
            << "folder 0777" << kept << "other accounts may write its folder";
    QTest::newRow("folder above of another account")
            << "folder of daemon" << kept << "belongs to daemon (uid 1)";
    QTest::newRow("link into a folder others may write")
            << "link" << kept << "other accounts may write its folder";
    // Every step of a chain of links counts, not only where it starts and ends.
    QTest::newRow("link chain through a folder others may write")
            << "link chain" << kept << "other accounts may write its folder";
    QTest::newRow("another account's link in a sticky folder")
            << "link of daemon" << kept << "hop belongs to daemon (uid 1)";
    QTest::newRow("sticky folder above others may write")
            << "folder 01777" << QStringList {QStringLiteral("zunder.exe")} << QString();
    QTest::newRow("folder above the group of its owner alone may write")
            << "folder 0775 of root's group" << QStringList {QStringLiteral("zunder.exe")}
            << QString();
    QTest::newRow("folder above a group of another account may write")
            << "folder 0775 of daemon's group" << kept << "other accounts may write its folder";
    QTest::newRow("owner without an account")
            << "no account" << QStringList() << "zunder.exe cannot be started: user id";
}

// What runs stays when a queue that accounts other than its owner and root could have put
// there comes; a folder of its own or root's, or a sticky one, is as safe as the file.
void TestSvcwarden::queueOthersCouldHaveWrittenIsRefused()
{
    QFETCH(QString, change);
    QFETCH(QStringList, runningAfter);
    QFETCH(QString, logged);
    if (::geteuid() != 0)
        QSKIP("Giving files and folders to other accounts takes root");
    if (change == QLatin1String("folder 0775 of root's group") && !rootsGroupIsRootsAlone())
        QSKIP("Other accounts are in root's group on this computer");
    CoreStandIns programs;
    QVERIFY2(programs.isReady(), "no stand-ins");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    // The queue's folder lies below the temporary folder, which the rows change.
    const QString above = root.filePath(QStringLiteral("above"));
    for (const char *folder : {"above/queue", "staging", "open", "sticky", "safe"})
        QVERIFY(root.mkpath(QLatin1String(folder)));
    QVERIFY(changeMode(root.filePath(QStringLiteral("open")), 0777));
    QVERIFY(changeMode(root.filePath(QStringLiteral("sticky")), 01777));
    const QString queuePath = root.filePath(QStringLiteral("above/queue/services.q"));
    QVERIFY(writeQueue(queuePath, queueOf({QStringLiteral("kovar.exe")})));
    svcwarden::Warden warden(queuePath, programs.folders());
    warden.start();
    QTRY_COMPARE_WITH_TIMEOUT(warden.supervisor()->running(),
                              QStringList {QStringLiteral("kovar.exe")}, WaitMs);

    // Made beside and moved in at once: the warden sees the new queue in one piece.
    LogCapture log;
    const QByteArray next = queueOf({QStringLiteral("zunder.exe")});
    const QString staged = root.filePath(QStringLiteral("staging/services.q"));
    if (change == QLatin1String("link")) {
        const QString target = root.filePath(QStringLiteral("open/services.q"));
        QVERIFY(writeQueue(target, next));
        QVERIFY(QFile::link(target, staged));
    } else if (change.startsWith(QLatin1String("link "))) {
        // staged -> hop -> safe/services.q
        const QString target = root.filePath(QStringLiteral("safe/services.q"));
        const QString hop = root.filePath(change == QLatin1String("link chain")
                                                  ? QStringLiteral("open/hop")
                                                  : QStringLiteral("sticky/hop"));
        QVERIFY(writeQueue(target, next));
        QVERIFY(QFile::link(target, hop));
        QVERIFY(QFile::link(hop, staged));
        if (change == QLatin1String("link of daemon"))
            QVERIFY(changeOwner(hop, ::getpwnam("daemon")->pw_uid));
    } else {
        QVERIFY(writeQueue(staged, next));
    }
    if (change == QLatin1String("queue 0666"))
        QVERIFY(changeMode(staged, 0666));
    else if (change == QLatin1String("queue 0620"))
        QVERIFY(changeMode(staged, 0620));
    else if (change == QLatin1String("folder 0777"))
        QVERIFY(changeMode(above, 0777));
    else if (change == QLatin1String("folder 01777"))
        QVERIFY(changeMode(above, 01777));
    else if (change == QLatin1String("folder 0775 of root's group"))
        QVERIFY(changeGroup(above, 0) && changeMode(above, 0775));
    else if (change == QLatin1String("folder 0775 of daemon's group"))
        QVERIFY(changeGroup(above, ::getpwnam("daemon")->pw_gid) && changeMode(above, 0775));
    else if (change == QLatin1String("folder of daemon"))
        QVERIFY(changeOwner(above, ::getpwnam("daemon")->pw_uid));
    else if (change == QLatin1String("no account"))
        QVERIFY(changeOwner(staged, unknownUid()));
    QVERIFY(::rename(QFile::encodeName(staged).constData(),
                     QFile::encodeName(queuePath).constData())
            == 0);

    if (logged.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(warden.supervisor()->running(), runningAfter, WaitMs);
        // At work, not just started.
        QTRY_COMPARE_WITH_TIMEOUT(programs.zunder.calls().size(), 1, WaitMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(logged), WaitMs);
        QCOMPARE(warden.supervisor()->running(), runningAfter);
        QCOMPARE(programs.zunder.calls().size(), 0);
    }
    warden.stop();
    QCOMPARE(programs.kovar.calls().size(), 1);
}

void TestSvcwarden::programOthersCouldHaveChangedIsRefused_data()
{
    // What changes: "program" or "folder", its mode (none when negative), its owner.
    QTest::addColumn<QString>("changed");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("logged");

    QTest::newRow("program others may write")
            << "program" << 0757 << QString() << "other accounts may write it (mode 0757)";
    QTest::newRow("program its group may write")
            << "program" << 0775 << QString() << "other accounts may write it (mode 0775)";
    QTest::newRow("folder others may write")
            << "folder" << 0777 << QString() << "other accounts may write its folder";
    QTest::newRow("program of another account") << "program" << -1 << "daemon"
                                                << "it belongs to daemon (uid 1)";
}

// A root-owned queue runs its programs as root: whoever could change one of them, or put
// another in its place, could run anything as root, as with the queue itself. It is tried
// again, since the rights may be mended.
void TestSvcwarden::programOthersCouldHaveChangedIsRefused()
{
    QFETCH(QString, changed);
    QFETCH(int, mode);
    QFETCH(QString, owner);
    QFETCH(QString, logged);
    if (::geteuid() != 0)
        QSKIP("Only root's queue runs programs as root");
    CommandStandIn kovar(QStringLiteral("kovar"));
    QVERIFY2(kovar.isReady(), qPrintable(kovar.errorString()));
    kovar.script({QStringLiteral("--serve")}, runsOn());
    const QString folder = QFileInfo(kovar.programPath()).absolutePath();
    const QString path = changed == QLatin1String("folder") ? folder : kovar.programPath();
    if (mode >= 0)
        QVERIFY(changeMode(path, mode_t(mode)));
    if (!owner.isEmpty())
        QVERIFY(changeOwner(path, ::getpwnam(owner.toLocal8Bit().constData())->pw_uid));
    ServiceQueue queue;
    QVERIFY(parse(queue, queueOf({QStringLiteral("kovar.exe")})));
    QCOMPARE(queue.owner(), uid_t(0));
    ProgramSupervisor supervisor({folder});
    QSignalSpy restarts(&supervisor, &ProgramSupervisor::restartScheduled);
    LogCapture log;

    supervisor.run(queue);
    QTRY_VERIFY_WITH_TIMEOUT(restarts.count() >= 2, WaitMs);
    QVERIFY2(log.contains(QStringLiteral("kovar.exe cannot be started: ") + logged),
             qPrintable(log.messages().join(QLatin1Char('\n'))));
    QVERIFY(supervisor.running().isEmpty());
    QVERIFY(kovar.calls().isEmpty());
}

void TestSvcwarden::unitRunsTheProgramWithItsQueue()
{
    const QString unit = svcwarden::UnitInstaller::unitText(
            QStringLiteral("/opt/kassa 1/svcwarden"),
            QStringLiteral("/var/lib/TELVO/.config/svcwarden/services.q"),
            QStringLiteral("/var/lib/100%\"x\""));
    QVERIFY2(unit.contains(QStringLiteral("ExecStart=\"/opt/kassa 1/svcwarden\" --queue "
                                          "\"/var/lib/TELVO/.config/svcwarden/services.q\"\n")),
             qPrintable(unit));
    QVERIFY2(unit.contains(
                     QStringLiteral("Environment=\"ALLUSERSPROFILE=/var/lib/100%%\\\"x\\\"\"\n")),
             qPrintable(unit));
    QVERIFY(unit.contains(QStringLiteral("KillMode=mixed\n")));
    QVERIFY(unit.contains(QStringLiteral("\nUMask=0077\n")));
    QVERIFY(unit.contains(QStringLiteral("\nLimitNOFILE=1024\n")));
    QVERIFY(unit.contains(QStringLiteral("WantedBy=multi-user.target\n")));
}

void TestSvcwarden::unitsAreWhatSystemdReads_data()
{
    QTest::addColumn<bool>("ipv6");
    QTest::newRow("this computer") << true;
    // systemd leaves the IPv6 addresses out there, and the unit holds 127.0.0.1.
    QTest::newRow("a kernel without IPv6") << false;
}

// Every unit as systemd reads it, without a word of complaint (an unknown setting is only
// warned of, and left out), also on a kernel without IPv6, and the register port's sockets
// go to the queue's kovar.
void TestSvcwarden::unitsAreWhatSystemdReads()
{
    QFETCH(bool, ipv6);
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        QSKIP("This computer has no systemd-analyze");
    if (!ipv6 && ::geteuid() != 0)
        QSKIP("Hiding the kernel's IPv6 from systemd-analyze takes root");
    QTemporaryDir units;
    QVERIFY(units.isValid());
    const QMap<QString, QString> files = svcwarden::UnitInstaller::unitFiles(
            QStringLiteral("/bin/true"), units.filePath(QStringLiteral("services.q")),
            units.path());
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        QFile unit(units.filePath(file.key()));
        QVERIFY(unit.open(QIODevice::WriteOnly));
        QVERIFY(unit.write(file.value().toUtf8()) > 0);
    }
    ServiceQueue queue;
    QVERIFY(parse(queue, queueOf({QStringLiteral("kovar.exe")})));
    const QString kovar = queue.programs().first().socketName();
    for (const QString &unit :
         {svcwarden::UnitInstaller::UNIT_NAME, QStringLiteral("svcwarden-register@3333.socket"),
          QStringLiteral("svcwarden-register-network@3333.socket")}) {
        WithoutIpv6Process verify(!ipv6);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The folder, then systemd's own.
        environment.insert(QStringLiteral("SYSTEMD_UNIT_PATH"), units.path() + QLatin1Char(':'));
        verify.setProcessEnvironment(environment);
        verify.start(analyze, {QStringLiteral("verify"), QStringLiteral("--man=no"), unit});
        QVERIFY(verify.waitForFinished(WaitMs));
        const QString said = QString::fromLocal8Bit(verify.readAllStandardError()
                                                    + verify.readAllStandardOutput());
        // Where ::1 is left out, systemd says so, and nothing else.
        const QStringList lines = said.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList leftOut = lines.filter(QStringLiteral("IPv6"));
        QVERIFY2(verify.exitCode() == 0 && lines.size() == leftOut.size(),
                 qPrintable(unit + QLatin1Char('\n') + said));
        QCOMPARE(!leftOut.isEmpty(),
                 !ipv6 && unit.startsWith(QLatin1String("svcwarden-register@")));
        if (unit.endsWith(QLatin1String(".socket"))) {
            const QString text = files.value(unit.section(QLatin1Char('@'), 0, 0)
                                             + QStringLiteral("@.socket"));
            QVERIFY(text.contains(QStringLiteral("\nFileDescriptorName=%1\n").arg(kovar)));
        }
    }
}

void TestSvcwarden::installRefusesAnAccount()
{
    QTemporaryDir units;
    QString message;
    QCOMPARE(svcwarden::UnitInstaller(units.path())
                     .install(QStringLiteral("/opt/svcwarden"), QStringLiteral("/tmp/services.q"),
                              QStringLiteral("kassa"), QString(), &message),
             ServiceInstallCode::AccountGiven);
    QVERIFY2(message.contains(QStringLiteral("leave the account and the password empty")),
             qPrintable(message));
    QVERIFY(QDir(units.path()).isEmpty());
}

void TestSvcwarden::installSaysWhyWithItsExitCode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ServiceInstallCode>("code");
    QTest::addColumn<QString>("said");

    // Only what never reaches systemd, which a test must leave alone.
    QTest::newRow("account given")
            << QStringList {QStringLiteral("-i"), QStringLiteral("kassa"), QString()}
            << ServiceInstallCode::AccountGiven << "leave the account and the password empty";
    QTest::newRow("password given")
            << QStringList {QStringLiteral("-i"), QString(), QStringLiteral("secret")}
            << ServiceInstallCode::AccountGiven << "leave the account and the password empty";
    QTest::newRow("arguments missing")
            << QStringList {QStringLiteral("-i")} << ServiceInstallCode::BadArguments
            << "Usage: svcwarden -i <account> <password>";
}

// The configurator goes by the code and tells the user in its own words; the program's words
// are for the log.
void TestSvcwarden::installSaysWhyWithItsExitCode()
{
    QFETCH(QStringList, arguments);
    QFETCH(ServiceInstallCode, code);
    QFETCH(QString, said);
    QProcess program;
    program.start(QStringLiteral(SVCWARDEN_PROGRAM), arguments);
    QVERIFY2(program.waitForFinished(WaitMs), qPrintable(program.errorString()));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), int(code));
    QVERIFY(QString::fromLocal8Bit(program.readAllStandardError()).contains(said));
}

void TestSvcwarden::installHoldsTheRegisterPortFirst_data()
{
    // What systemctl answers: the register's socket units that are active, svcwarden's
    // state, and the exit code of starting the default port's unit.
    QTest::addColumn<QString>("holding");
    QTest::addColumn<QString>("warden");
    QTest::addColumn<int>("unitStart");
    // What systemctl is told after it has read the units and been asked what holds a
    // register port.
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<ServiceInstallCode>("code");
    QTest::addColumn<QString>("said");

    const QString show = QStringLiteral("show --property=ActiveState --value svcwarden.service");
    const QString startUnit = QStringLiteral("enable --now svcwarden-register@3333.socket");
    const QString enable = QStringLiteral("enable svcwarden.service");
    const QString stop = QStringLiteral("stop svcwarden.service");
    const QString start = QStringLiteral("start svcwarden.service");
    QTest::newRow("a new install")
            << QString() << "inactive" << 0 << QStringList {show, startUnit, enable}
            << ServiceInstallCode::Installed
            << "svcwarden-register@3333.socket holds the register port from then on";
    // Its kovar listens on the port itself, beside which the unit cannot.
    QTest::newRow("an earlier install without the socket units")
            << QString() << "active" << 0 << QStringList {show, stop, startUnit, start, enable}
            << ServiceInstallCode::Installed << "was stopped for it and runs again";
    QTest::newRow("the port held by another program")
            << QString() << "active" << 1 << QStringList {show, stop, startUnit, start}
            << ServiceInstallCode::NotTaken << "svcwarden runs again as it did";
    // Run again after the shop moved the register to another port: that one stays.
    QTest::newRow("a unit holds a register port already")
            << "svcwarden-register@4444.socket loaded active listening The register port\n"
            << "active" << 0 << QStringList {enable} << ServiceInstallCode::Installed
            << "svcwarden-register@4444.socket holds the register port as it did";
}

void TestSvcwarden::installHoldsTheRegisterPortFirst()
{
    QFETCH(QString, holding);
    QFETCH(QString, warden);
    QFETCH(int, unitStart);
    QFETCH(QStringList, told);
    QFETCH(ServiceInstallCode, code);
    QFETCH(QString, said);
    if (::geteuid() != 0)
        QSKIP("Installing the units takes root");
    CommandStandIn systemctl(QStringLiteral("systemctl"));
    QVERIFY2(systemctl.isReady(), qPrintable(systemctl.errorString()));
    systemctl.putFirstOnPath();
    const QStringList list {
            QStringLiteral("list-units"), QStringLiteral("--state=active"),
            QStringLiteral("--plain"),    QStringLiteral("--no-legend"),
            QStringLiteral("--no-pager"), QStringLiteral("svcwarden-register*@*.socket")};
    systemctl.script(list, {{holding}});
    systemctl.script(QStringLiteral("show --property=ActiveState --value svcwarden.service")
                             .split(QLatin1Char(' ')),
                     {{warden + QLatin1Char('\n')}});
    systemctl.script(
            QStringLiteral("enable --now svcwarden-register@3333.socket").split(QLatin1Char(' ')),
            {{QString(), unitStart, 0, QString(),
              unitStart == 0 ? QString() : QStringLiteral("Job failed.")}});
    QTemporaryDir units;
    QTemporaryDir systemd;
    QVERIFY(units.isValid() && systemd.isValid());

    QString message;
    QCOMPARE(svcwarden::UnitInstaller(units.path(), systemd.path())
                     .install(QStringLiteral("/opt/kassa/svcwarden"),
                              units.filePath(QStringLiteral("services.q")), QString(), QString(),
                              &message),
             code);

    QVERIFY2(message.contains(said), qPrintable(message));
    QStringList calls;
    for (const QStringList &call : systemctl.calls())
        calls << call.join(QLatin1Char(' '));
    QCOMPARE(calls.mid(0, 2),
             (QStringList {QStringLiteral("daemon-reload"), list.join(QLatin1Char(' '))}));
    QCOMPARE(calls.mid(2), told);
}

QTEST_GUILESS_MAIN(TestSvcwarden)
#include "tst_svcwarden.moc"
