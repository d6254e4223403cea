// What svcwarden passes to the programs of its queue besides their arguments and
// environment: the descriptors 0 to 2, the listening sockets systemd passed for the program
// and those the program handed over at its last run, and its end of the hand-over socket;
// nothing of what svcwarden itself has open. The sockets hold the program's ports between
// two runs, also while the queue does not run it, and systemd's hold them while no
// svcwarden runs; a program does not outlive its svcwarden.

#include "support/logcapture.h"
#include "support/portcheck.h"
#include "support/portprober.h"

#include "svcwarden/programsupervisor.h"
#include "svcwarden/servicequeue.h"
#include "svcwarden/wardentimings.h"

#include "qtkit/listenerhandover.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using svcwarden::ProgramSupervisor;
using svcwarden::ServiceQueue;
using svcwarden::WardenTimings;

namespace {

constexpr int WaitMs = 20000;

const QString Probe = QStringLiteral(LISTENER_PROBE);
// The program the register port's units hold their sockets for.
const QString Kovar = QStringLiteral("kovar");

// Whether the process runs (and has not ended unreaped).
bool runs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    return fields.mid(fields.lastIndexOf(')') + 2, 1) != "Z";
}

bool changeMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

// A folder that every account may enter, with a copy of the probe (the build's folders
// may be closed to other accounts), the queue of the probe in "queue" and its records in
// "records", which every account may write.
class ProbeRig
{
public:
    bool make()
    {
        QDir root(m_dir.path());
        return m_dir.isValid() && changeMode(m_dir.path(), 0755) && QFile::copy(Probe, probe())
               && changeMode(probe(), 0755) && root.mkpath(QStringLiteral("queue"))
               && root.mkpath(QStringLiteral("records"))
               && changeMode(root.filePath(QStringLiteral("records")), 0777);
    }

    QString probe() const { return m_dir.filePath(QStringLiteral("listenerprobe")); }

    QString queuePath() const { return m_dir.filePath(QStringLiteral("queue/services.q")); }
    QString record() const { return m_dir.filePath(QStringLiteral("records/record")); }

    QByteArray queue(const QStringList &action, const QString &name = QStringLiteral("probe")) const
    {
        QJsonArray params {record()};
        for (const QString &word : action)
            params << word;
        const QJsonObject row {{QStringLiteral("name"), name},
                               {QStringLiteral("exePath"), probe()},
                               {QStringLiteral("workDir"), QJsonValue()},
                               {QStringLiteral("params"), params}};
        return QJsonDocument(QJsonObject {{QStringLiteral("defaultExePath"), QJsonValue()},
                                          {QStringLiteral("services"), QJsonArray {row}}})
                .toJson();
    }

    // The probe's queue in the file, given to the account; false when it cannot be.
    bool writeQueue(const QStringList &action, const QString &account = QString(),
                    const QString &name = QStringLiteral("probe"))
    {
        QFile file(queuePath());
        const QByteArray bytes = queue(action, name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        file.close();
        if (!changeMode(queuePath(), 0600))
            return false;
        if (account.isEmpty())
            return true;
        const struct passwd *entry = ::getpwnam(account.toLocal8Bit().constData());
        return entry
               && ::chown(QFile::encodeName(queuePath()).constData(), entry->pw_uid, gid_t(-1))
                          == 0;
    }

    // What the probe recorded, by the first word of each line (several lines of a word in
    // order); empty until it has.
    QMultiMap<QString, QString> recorded() const
    {
        QMultiMap<QString, QString> found;
        QFile file(record());
        if (!file.open(QIODevice::ReadOnly))
            return found;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            const int split = line->indexOf(' ');
            if (split > 0)
                found.insert(QString::fromLocal8Bit(line->left(split)),
                             QString::fromLocal8Bit(line->mid(split + 1)));
        }
        return found;
    }

    // Waits for the probe's next record and takes it away.
    QMultiMap<QString, QString> nextRecord()
    {
        if (!QTest::qWaitFor([this] { return QFile::exists(record()); }, WaitMs))
            return {};
        const QMultiMap<QString, QString> found = recorded();
        QFile::remove(record());
        return found;
    }

    bool parse(ServiceQueue &queueOut, const QStringList &action,
               const QString &name = QStringLiteral("probe")) const
    {
        QString error;
        return queueOut.parse(queue(action, name), &error);
    }

private:
    QTemporaryDir m_dir;
};

// A supervisor that waits long enough before a start again for the test to look at the
// ports between two runs: it waits in the event loop, which the test holds meanwhile.
struct SupervisorRig
{
    SupervisorRig()
    {
        WardenTimings timings;
        timings.restartDelayMs = 500;
        WardenTimings::setCurrent(timings);
    }

    bool run(const QStringList &action, const QString &name = QStringLiteral("probe"))
    {
        ServiceQueue queue;
        if (!probe.parse(queue, action, name))
            return false;
        supervisor.run(queue);
        return true;
    }

    // The queue as the account's file, as svcwarden reads it.
    bool runAs(const QStringList &action, const QString &account)
    {
        ServiceQueue queue;
        QString error;
        if (!probe.writeQueue(action, account) || !queue.read(probe.queuePath(), &error))
            return false;
        supervisor.run(queue);
        return true;
    }

    // Kills the probe as a crash would and waits until the supervisor knows it has ended.
    bool killProbe(const QMultiMap<QString, QString> &record)
    {
        const int ends = ended.count();
        return ::kill(pid_t(record.value(QStringLiteral("pid")).toInt()), SIGKILL) == 0
               && QTest::qWaitFor([&] { return ended.count() > ends; }, WaitMs);
    }

    ProbeRig probe;
    ProgramSupervisor supervisor {{}};
    QSignalSpy ended {&supervisor, &ProgramSupervisor::ended};
};

// systemd with the register port's unit of the loopback addresses on a free port, as
// svcwarden writes it and socketunit plays it, for the probe, which the queue names as
// kovar and which listens there, and svcwarden on that queue; it is stopped as systemd
// stops it, so that svcwarden stops its program, whatever the outcome.
class SocketUnitRig
{
public:
    ~SocketUnitRig()
    {
        m_unit.terminate();
        m_unit.waitForFinished(WaitMs);
    }

    bool start()
    {
        port = freePort();
        if (!probe.make() || port == 0
            || !probe.writeQueue({QStringLiteral("listen"), QString::number(port)}, QString(),
                                 Kovar))
            return false;
        m_passed = PortCheck::hasIpv6Loopback() ? 2 : 1;
        m_unit.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_unit.start(QStringLiteral(SOCKET_UNIT),
                     {QStringLiteral("--unit"), unit(), QStringLiteral("--"),
                      QStringLiteral(SVCWARDEN_PROGRAM), QStringLiteral("--queue"),
                      probe.queuePath()});
        return nextSaid() == "listening";
    }

    QString unit() const { return QStringLiteral("svcwarden-register@%1.socket").arg(port); }

    // What socketunit says, line by line: "listening", "started <svcwarden's pid>" and the
    // answers to what it is told.
    QByteArray nextSaid()
    {
        while (!m_unit.canReadLine() && m_unit.waitForReadyRead(WaitMs)) { }
        return m_unit.readLine().trimmed();
    }
    // Tells it what systemctl would.
    void tell(const QByteArray &line) { m_unit.write(line + '\n'); }

    // How many sockets it passes, and their names as svcwarden passes them on.
    QString passed() const { return QString::number(m_passed); }
    QString names() const
    {
        QStringList names;
        for (int i = 0; i < m_passed; ++i)
            names << Kovar;
        return names.join(QLatin1Char(':'));
    }

    ProbeRig probe;
    quint16 port = 0;

private:
    QProcess m_unit;
    int m_passed = 0;
};

} // namespace

class TestSvcwardenHandover : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void programGetsOnlyWhatSvcwardenMeansToPass_data();
    void programGetsOnlyWhatSvcwardenMeansToPass();
    void handedListenersHoldThePortUntilTheNextRun();
    void keptListenersStayWhileTheQueueDoesNotRunTheProgram_data();
    void keptListenersStayWhileTheQueueDoesNotRunTheProgram();
    void keptListenersGoWhenTheQueueChangesHands();
    void systemdsSocketsOutliveTheWardenAndItsProgram();
    void systemdsSocketsStayWithTheWardenOnceSystemdLetsThemGo();
    void onlyListeningStreamSocketsAreKept_data();
    void onlyListeningStreamSocketsAreKept();
};

void TestSvcwardenHandover::programGetsOnlyWhatSvcwardenMeansToPass_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("svcwarden's own account") << QString();
    QTest::newRow("another account") << QStringLiteral("nobody");
}

// Whatever starts svcwarden may leave it a file of root's open, and QProcess closes
// nothing: svcwarden's programs, of whatever account, must not get it.
void TestSvcwardenHandover::programGetsOnlyWhatSvcwardenMeansToPass()
{
    QFETCH(QString, account);
    if (!account.isEmpty() && ::geteuid() != 0)
        QSKIP("Giving the queue to another account takes root");
    ProbeRig rig;
    QVERIFY(rig.make());
    QVERIFY(rig.writeQueue({QStringLiteral("idle")}, account));
    QTemporaryDir secrets;
    const QString secret = secrets.filePath(QStringLiteral("secret"));
    {
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Open across exec, as whatever started svcwarden left it.
    const int leaked = ::open(QFile::encodeName(secret).constData(), O_RDONLY);
    QVERIFY(leaked >= 0);
    QProcess warden;
    warden.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // What a manager that started svcwarden passed to it is not its programs'.
    environment.insert(QStringLiteral("LISTEN_FDS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LISTEN_PID"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QTKIT_LISTENERS_HANDOVER"), QString::number(leaked));
    warden.setProcessEnvironment(environment);
    warden.start(QStringLiteral(SVCWARDEN_PROGRAM), {QStringLiteral("--queue"), rig.queuePath()});
    const bool started = warden.waitForStarted();
    ::close(leaked);
    QVERIFY2(started, qPrintable(warden.errorString()));
    const QMultiMap<QString, QString> record = rig.nextRecord();
    warden.terminate();
    QVERIFY(warden.waitForFinished(WaitMs));

    QVERIFY2(!record.isEmpty(), "the probe did not run");
    QMap<int, QString> descriptors;
    for (const QString &line : record.values(QStringLiteral("fd")))
        descriptors.insert(line.section(QLatin1Char(' '), 0, 0).toInt(),
                           line.section(QLatin1Char(' '), 1));
    QCOMPARE(descriptors.keys(), (QList<int> {0, 1, 2, 3}));
    QVERIFY2(descriptors.value(3).startsWith(QStringLiteral("socket:")),
             qPrintable(descriptors.value(3)));
    QCOMPARE(record.value(QStringLiteral("QTKIT_LISTENERS_HANDOVER")), QStringLiteral("3"));
    QCOMPARE(record.value(QStringLiteral("LISTEN_PID")), record.value(QStringLiteral("pid")));
    QCOMPARE(record.value(QStringLiteral("LISTEN_FDS")), QStringLiteral("-"));
}

void TestSvcwardenHandover::handedListenersHoldThePortUntilTheNextRun()
{
    SupervisorRig rig;
    QVERIFY(rig.probe.make());
    const quint16 port = freePort();
    QVERIFY(port != 0);
    QVERIFY(rig.run({QStringLiteral("listen"), QString::number(port)}));
    QMultiMap<QString, QString> record = rig.probe.nextRecord();
    QCOMPARE(record.value(QStringLiteral("listening")), QString::number(port));
    QCOMPARE(record.value(QStringLiteral("handed")), QStringLiteral("yes"));

    for (int run = 0; run < 2; ++run) {
        QVERIFY(rig.killProbe(record));
        // Between two runs: the supervisor starts the probe again from the event loop only.
        QVERIFY(!PortCheck::canListen(QHostAddress::LocalHost, port));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY2(client.waitForConnected(WaitMs), qPrintable(client.errorString()));

        record = rig.probe.nextRecord();
        QCOMPARE(record.value(QStringLiteral("inherited")), QString::number(port));
        QCOMPARE(record.value(QStringLiteral("LISTEN_FDS")), QStringLiteral("1"));
        QCOMPARE(record.value(QStringLiteral("LISTEN_PID")), record.value(QStringLiteral("pid")));
        QVERIFY(record.values(QStringLiteral("port")).contains(QStringLiteral("3 %1").arg(port)));
        QCOMPARE(record.value(QStringLiteral("QTKIT_LISTENERS_HANDOVER")), QStringLiteral("4"));
    }
}

void TestSvcwardenHandover::keptListenersStayWhileTheQueueDoesNotRunTheProgram_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("its row changed") << true;
    // Another operating mode: the program comes back with it.
    QTest::newRow("no longer named") << false;
}

void TestSvcwardenHandover::keptListenersStayWhileTheQueueDoesNotRunTheProgram()
{
    QFETCH(bool, named);
    SupervisorRig rig;
    QVERIFY(rig.probe.make());
    const quint16 port = freePort();
    QVERIFY(rig.run({QStringLiteral("listen"), QString::number(port)}));
    QCOMPARE(rig.probe.nextRecord().value(QStringLiteral("handed")), QStringLiteral("yes"));

    if (!named) {
        QVERIFY(rig.run({QStringLiteral("idle")}, QStringLiteral("other")));
        QCOMPARE(rig.probe.nextRecord().value(QStringLiteral("LISTEN_FDS")), QStringLiteral("-"));
        QVERIFY(!PortCheck::canListen(QHostAddress::LocalHost, port));
    }
    QVERIFY(rig.run({QStringLiteral("listen"), QString::number(port), QStringLiteral("again")}));
    const QMultiMap<QString, QString> record = rig.probe.nextRecord();
    QCOMPARE(record.value(QStringLiteral("inherited")), QString::number(port));
    QCOMPARE(record.value(QStringLiteral("LISTEN_FDS")), QStringLiteral("1"));
}

// What a run handed over is its account's: a program of that account may hold a copy of a
// socket and take the clients that come to it. After the queue changed hands, the run of
// the new owner gets none of it, and the port is free for it to listen on.
void TestSvcwardenHandover::keptListenersGoWhenTheQueueChangesHands()
{
    if (::geteuid() != 0)
        QSKIP("Giving the queue to another account takes root");
    SupervisorRig rig;
    QVERIFY(rig.probe.make());
    const quint16 port = freePort();
    QVERIFY(rig.runAs({QStringLiteral("listen"), QString::number(port)}, QString()));
    QCOMPARE(rig.probe.nextRecord().value(QStringLiteral("handed")), QStringLiteral("yes"));

    QVERIFY(rig.runAs({QStringLiteral("listen"), QString::number(port)}, QStringLiteral("nobody")));
    const QMultiMap<QString, QString> record = rig.probe.nextRecord();
    QCOMPARE(record.value(QStringLiteral("LISTEN_FDS")), QStringLiteral("-"));
    QCOMPARE(record.value(QStringLiteral("listening")), QString::number(port));
    QCOMPARE(record.value(QStringLiteral("handed")), QStringLiteral("yes"));
}

void TestSvcwardenHandover::onlyListeningStreamSocketsAreKept_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("said");
    QTest::newRow("datagram socket") << "udp"
                                     << "something else than listening stream sockets";
    QTest::newRow("stream socket that does not listen")
            << "unlistening"
            << "something else than listening stream sockets";
    QTest::newRow("more than are kept")
            << "many"
            << QStringLiteral("more than %1 sockets").arg(qtkit::ListenerHandOver::MaxSockets);
}

void TestSvcwardenHandover::onlyListeningStreamSocketsAreKept()
{
    QFETCH(QString, action);
    QFETCH(QString, said);
    LogCapture log;
    SupervisorRig rig;
    QVERIFY(rig.probe.make());
    QVERIFY(rig.run({action}));
    const QMultiMap<QString, QString> record = rig.probe.nextRecord();
    QCOMPARE(record.value(QStringLiteral("handed")), QStringLiteral("yes"));
    QVERIFY(rig.killProbe(record));
    QCOMPARE(log.count(said), 1);
    QCOMPARE(rig.probe.nextRecord().value(QStringLiteral("LISTEN_FDS")), QStringLiteral("-"));
}

// systemd's sockets (socketunit plays systemd) go to each start of the program named after
// them, whatever else the program hands over, and svcwarden never closes them: killed, it
// leaves no program behind, and the next one gets them again; in another operating mode
// they stay held, and no other program gets them.
void TestSvcwardenHandover::systemdsSocketsOutliveTheWardenAndItsProgram()
{
    SocketUnitRig unit;
    QVERIFY(unit.start());
    PortProber prober(unit.port);
    const QByteArray started = unit.nextSaid();
    QVERIFY2(started.startsWith("started "), started.constData());
    const qint64 warden = started.mid(8).toLongLong();

    QMultiMap<QString, QString> record = unit.probe.nextRecord();
    QCOMPARE(record.value(QStringLiteral("inherited")), QString::number(unit.port));
    QCOMPARE(record.value(QStringLiteral("LISTEN_FDS")), unit.passed());
    QCOMPARE(record.value(QStringLiteral("LISTEN_FDNAMES")), unit.names());
    // What the program handed back is systemd's: it is not passed twice.
    QCOMPARE(::kill(pid_t(record.value(QStringLiteral("pid")).toLongLong()), SIGKILL), 0);
    record = unit.probe.nextRecord();
    QCOMPARE(record.value(QStringLiteral("LISTEN_FDS")), unit.passed());
    const qint64 first = record.value(QStringLiteral("pid")).toLongLong();
    QCOMPARE(::kill(pid_t(warden), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!runs(first), WaitMs);
    record = unit.probe.nextRecord();
    QCOMPARE(record.value(QStringLiteral("inherited")), QString::number(unit.port));
    QCOMPARE(record.value(QStringLiteral("LISTEN_FDS")), unit.passed());
    QVERIFY(unit.nextSaid().startsWith("started "));

    QVERIFY(unit.probe.writeQueue({QStringLiteral("idle")}, QString(), QStringLiteral("other")));
    QCOMPARE(unit.probe.nextRecord().value(QStringLiteral("LISTEN_FDS")), QStringLiteral("-"));
    const PortProber::Outcome outcome = prober.stop();
    QVERIFY(outcome.attempts > 0);
    QCOMPARE(outcome.taken, 0L);
}

// systemd closes its own copies when its unit stops ("disable --now"), and the port is the
// program's for as long as svcwarden runs: svcwarden holds its copies to its end, and the
// program's next run, after a crash, finds the port held and gets it.
void TestSvcwardenHandover::systemdsSocketsStayWithTheWardenOnceSystemdLetsThemGo()
{
    SocketUnitRig unit;
    QVERIFY(unit.start());
    QVERIFY(unit.nextSaid().startsWith("started "));
    QMultiMap<QString, QString> record = unit.probe.nextRecord();
    QCOMPARE(record.value(QStringLiteral("inherited")), QString::number(unit.port));

    unit.tell("stop " + unit.unit().toUtf8());
    QCOMPARE(unit.nextSaid(), "stopped " + unit.unit().toUtf8());
    PortProber prober(unit.port);
    QCOMPARE(::kill(pid_t(record.value(QStringLiteral("pid")).toLongLong()), SIGKILL), 0);
    record = unit.probe.nextRecord();
    QCOMPARE(record.value(QStringLiteral("inherited")), QString::number(unit.port));
    QCOMPARE(record.value(QStringLiteral("LISTEN_FDS")), unit.passed());
    const PortProber::Outcome outcome = prober.stop();
    QVERIFY(outcome.attempts > 0);
    QCOMPARE(outcome.taken, 0L);
}

QTEST_GUILESS_MAIN(TestSvcwardenHandover)
#include "tst_svcwardenhandover.moc"
