// svcwarden, the services manager on Linux: how it reads its queue and finds the programs,
// that it starts a program again when it ends, follows a queue written anew and stops its
// programs when it stops, and what it installs as a systemd unit.

#include "support/commandstandin.h"

#include "svcwarden/programsupervisor.h"
#include "svcwarden/servicequeue.h"
#include "svcwarden/unitinstaller.h"
#include "svcwarden/warden.h"
#include "svcwarden/wardentimings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using svcwarden::ProgramSupervisor;
using svcwarden::ServiceQueue;
using svcwarden::WardenTimings;

namespace {

constexpr int WaitMs = 20000;
constexpr int RestartDelayMs = 50;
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

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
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

} // namespace

class TestSvcwarden : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void queueIsRead_data();
    void queueIsRead();
    void wrongQueueIsRefused_data();
    void wrongQueueIsRefused();
    void programIsFound_data();
    void programIsFound();

    void programThatEndsIsStartedAgain();
    void stoppedProgramsEnd();
    void missingProgramIsLeftOut();
    void queueWrittenAnewChangesWhatRuns();

    void unitRunsTheProgramWithItsQueue();
    void installRefusesAnAccount();
};

void TestSvcwarden::initTestCase()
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

void TestSvcwarden::missingProgramIsLeftOut()
{
    CommandStandIn kovar(QStringLiteral("kovar"));
    QVERIFY2(kovar.isReady(), qPrintable(kovar.errorString()));
    kovar.script({QStringLiteral("--serve")}, runsOn());
    ServiceQueue queue;
    QVERIFY(parse(queue, queueOf({QStringLiteral("relayd.exe"), QStringLiteral("kovar.exe")})));
    ProgramSupervisor supervisor({QFileInfo(kovar.programPath()).absolutePath()});
    supervisor.run(queue);
    QTRY_COMPARE_WITH_TIMEOUT(supervisor.running(), QStringList {QStringLiteral("kovar.exe")},
                              WaitMs);
}

void TestSvcwarden::queueWrittenAnewChangesWhatRuns()
{
    CommandStandIn kovar(QStringLiteral("kovar"));
    CommandStandIn zunder(QStringLiteral("zunder"));
    QVERIFY2(kovar.isReady() && zunder.isReady(), "no stand-ins");
    kovar.script({QStringLiteral("--serve")}, runsOn());
    zunder.script({QStringLiteral("--serve")}, runsOn());
    QTemporaryDir dir;
    const QString queuePath = dir.filePath(QStringLiteral("svcwarden/services.q"));
    QVERIFY(QDir().mkpath(QFileInfo(queuePath).absolutePath()));
    const QStringList common {QStringLiteral("relayd.exe"), QStringLiteral("slipd.exe")};
    QVERIFY(write(queuePath, queueOf(QStringList(common) << QStringLiteral("kovar.exe"))));

    svcwarden::Warden warden(queuePath, {QFileInfo(kovar.programPath()).absolutePath(),
                                         QFileInfo(zunder.programPath()).absolutePath()});
    warden.start();
    QTRY_COMPARE_WITH_TIMEOUT(warden.supervisor()->running(),
                              QStringList {QStringLiteral("kovar.exe")}, WaitMs);

    // As the configurator's mode switch does it: the queue goes, a new one comes.
    QVERIFY(QFile::remove(queuePath));
    QVERIFY(write(queuePath, queueOf(QStringList(common) << QStringLiteral("zunder.exe"))));
    QTRY_COMPARE_WITH_TIMEOUT(warden.supervisor()->running(),
                              QStringList {QStringLiteral("zunder.exe")}, WaitMs);
    QCOMPARE(kovar.calls().size(), 1);

    // A queue that cannot be read changes nothing.
    QVERIFY(write(queuePath, "{\"services\": ["));
    QTest::qWait(svcwarden::Warden::SETTLE_MS * 3);
    QCOMPARE(warden.supervisor()->running(), QStringList {QStringLiteral("zunder.exe")});

    // No queue, nothing runs.
    QVERIFY(QFile::remove(queuePath));
    QTRY_VERIFY_WITH_TIMEOUT(warden.supervisor()->running().isEmpty(), WaitMs);
    warden.stop();
    QCOMPARE(zunder.calls().size(), 1);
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
    QVERIFY(unit.contains(QStringLiteral("WantedBy=multi-user.target\n")));
}

void TestSvcwarden::installRefusesAnAccount()
{
    QTemporaryDir units;
    QString message;
    QVERIFY(!svcwarden::UnitInstaller(units.path())
                     .install(QStringLiteral("/opt/svcwarden"), QStringLiteral("/tmp/services.q"),
                              QStringLiteral("kassa"), QString(), &message));
    QVERIFY2(message.contains(QStringLiteral("leave the account and the password empty")),
             qPrintable(message));
    QVERIFY(QDir(units.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestSvcwarden)
#include "tst_svcwarden.moc"
