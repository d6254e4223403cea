#include "registerframes.h"

#include "protocol/frcommandscontroller.h"
#include "protocol/frtypeanswer.h"
#include "protocol/protocoltimings.h"
#include "settings/frportsettings.h"
#include "support/foreignconnections.h"
#include "support/foreignlistener.h"
#include "support/hostilepeer.h"
#include "support/logcapture.h"
#include "support/portcheck.h"

#include "vorncore/frcmdbuffer.h"
#include "vorncore/frtypeandmodes.h"
#include "vorncore/hosttcpworker.h"
#include "vorncore/ivornvalueformatterimpl.h"
#include "vorncore/peeraccount.h"
#include "vorncore/vornvalueformatter.h"

#include "vornframe/frprotocol.h"
#include "vornframe/frtask.h"
#include "vornframe/frwire.h"
#include "vornframe/pvorn31.h"

#include "qtkit/abstractworkercontroller.h"
#include "qtkit/keptlisteners.h"
#include "qtkit/listenerhandover.h"
#include "qtkit/listeningsocket.h"
#include "qtkit/useraccount.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace core;

Q_DECLARE_METATYPE(QHostAddress)

namespace {

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

class StateImpl : public IVornValueFormatterImpl
{
public:
    QByteArray stateData() override { return QByteArray(29, '\x07'); }
    void refresh() override { }
};

// Runs the worker in a thread of its own, as the service does.
class HostController : public qtkit::AbstractWorkerController
{
public:
    HostTcpWorker *worker = nullptr;

protected:
    bool doStart() override
    {
        worker = new HostTcpWorker;
        addWorkerToThread(worker)->start();
        return true;
    }
};

// What every table cell read finds; as a cashier's password it must not be logged.
const int CellValue = 97531;

// Stands in for the task worker: executes the waiting tasks the way the emulated
// register answers them and tells the host worker.
class StubExecutor : public QObject
{
    Q_OBJECT
public:
    StubExecutor()
    {
        connect(&m_timer, &QTimer::timeout, this, &StubExecutor::run);
        m_timer.start(5);
    }
    void pause() { m_timer.stop(); }
    void resume() { m_timer.start(5); }
    // Without the announcement the client has to ask for the result itself.
    void setAnnouncing(bool announcing) { m_announcing = announcing; }

Q_SIGNALS:
    void taskProcessed(quint8 taskId);

private Q_SLOTS:
    void run()
    {
        FrTask task;
        while (m_buffer.getHeadTask(task)) {
            FrCmd cmd = task.cmd();
            cmd.setReady(true);
            if (cmd.code() == 0x56 && cmd.data().value(QStringLiteral("password")).toUInt() != 58)
                cmd.setResult(0x8C);
            if (cmd.code() == FrCommand::ReadTableCell)
                cmd.setResultData({{QStringLiteral("val"), CellValue}});
            task.setCmd(cmd);
            task.setState(cmd.result() == 0 ? FrTaskState::Done : FrTaskState::Failed);
            m_buffer.setResult(task);
            if (m_announcing)
                Q_EMIT taskProcessed(task.id());
        }
    }

private:
    FrCmdBuffer m_buffer;
    QTimer m_timer;
    bool m_announcing = true;
};

// Takes every file descriptor the process may still open, under a lowered limit, and
// gives them back when it goes.
class DescriptorSqueeze
{
public:
    DescriptorSqueeze()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        int highest = 0;
        for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files))
            highest = qMax(highest, name.toInt());
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(highest + 16);
        m_lowered = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_fillers << fd;
    }
    ~DescriptorSqueeze() { release(); }

    bool isFull() const { return m_lowered && !m_fillers.isEmpty(); }
    void release()
    {
        for (int fd : qAsConst(m_fillers))
            ::close(fd);
        m_fillers.clear();
        if (m_lowered)
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
        m_lowered = false;
    }

private:
    rlimit m_saved {};
    bool m_lowered = false;
    QList<int> m_fillers;
};

// A client that talks like the configurator: it frames requests and collects the
// register's frames, answers and asynchronous ones alike.
class Client
{
public:
    bool connectTo(quint16 port, const QHostAddress &address = QHostAddress::LocalHost)
    {
        socket.abort();
        socket.connectToHost(address, port);
        return socket.waitForConnected(2000);
    }

    void send(quint8 id, const QByteArray &data) { PVorn31(&socket).sendCommand(id, data); }

    // The data of the next frame with that id, or "timeout".
    QByteArray expect(quint8 id, int msecs = LinkWaitMs)
    {
        return inbox.expect(
                id, [this] { return socket.readAll(); }, msecs);
    }

    QTcpSocket socket;
    FrameInbox inbox;
};

// Plays the services manager for the worker: passes it listening sockets as the manager
// does, those the system holds for the register and those it handed over at an earlier run,
// keeping a copy of each as the manager does, and takes the sets the worker hands back.
class ManagerRig
{
public:
    // What the worker handed: where it listens, and whether it is one of the passed ones.
    struct Handed
    {
        QString place;
        bool passed = false;
    };

    ManagerRig()
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0) {
            m_manager = ends[0];
            m_program = ends[1];
        }
    }
    ~ManagerRig()
    {
        qtkit::KeptListeners::adopt({});
        for (const int fd : m_passed)
            ::close(fd);
        if (m_manager >= 0)
            ::close(m_manager);
    }
    ManagerRig(const ManagerRig &) = delete;
    ManagerRig &operator=(const ManagerRig &) = delete;

    enum class Holder { System, LastRun };

    bool pass(const QHostAddress &address, quint16 port, Holder holder = Holder::LastRun)
    {
        const int fd = qtkit::ListeningSocket::open(address, port);
        if (fd >= 0) {
            m_passed.push_back(fd);
            m_names << (holder == Holder::System
                                ? QStringLiteral("kovar")
                                : QString::fromLatin1(qtkit::SocketActivation::KeptName));
        }
        return fd >= 0;
    }
    // The worker's process takes the sockets and its end of the hand-over socket.
    void hand()
    {
        qtkit::SocketActivation::Passed copies;
        for (const int fd : m_passed)
            copies.descriptors.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        copies.names = m_names;
        copies.handOver = m_program;
        qtkit::KeptListeners::adopt(copies);
        m_program = -1;
    }

    // The sets handed over since the last call, each sorted.
    QList<QStringList> sets()
    {
        QList<QStringList> found;
        std::vector<int> descriptors;
        while (qtkit::ListenerHandOver::receive(m_manager, &descriptors)
               == qtkit::ListenerHandOver::Received::Set) {
            QStringList set;
            for (const int fd : descriptors) {
                set << describe(fd);
                ::close(fd);
            }
            set.sort();
            found << set;
        }
        return found;
    }

    // "address port", and " (passed)" for one of the passed sockets.
    QString describe(int fd) const
    {
        const auto place = qtkit::ListeningSocket::placeOf(fd);
        if (!place)
            return QStringLiteral("no listener");
        QString text = QStringLiteral("%1 %2")
                               .arg(place->address == QHostAddress(QHostAddress::Any)
                                            ? QStringLiteral("every address")
                                            : place->address.toString())
                               .arg(place->port);
        struct stat handed = {};
        ::fstat(fd, &handed);
        for (const int passed : m_passed) {
            struct stat mine = {};
            if (::fstat(passed, &mine) == 0 && mine.st_ino == handed.st_ino
                && mine.st_dev == handed.st_dev)
                text += QStringLiteral(" (passed)");
        }
        return text;
    }

private:
    int m_manager = -1;
    int m_program = -1;
    std::vector<int> m_passed;
    QStringList m_names;
};

// A socket the services manager passes the worker.
struct Passing
{
    QHostAddress address;
    // At another port than the register's.
    bool otherPort = false;
    ManagerRig::Holder holder = ManagerRig::Holder::LastRun;
};

} // namespace

Q_DECLARE_METATYPE(ForeignConnections::From)
Q_DECLARE_METATYPE(QList<Passing>)

class HostTcpTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void configuratorDrivesTheRegister();
    void addResultAcknowledgeClear();
    void wrongPasswordArrivesOnTheAsyncChannel();
    void stateAnswerIsBuiltByTheCore();
    void refusedCommandIsAnsweredWithoutTheExecutor();
    void queuedTaskWakesTheTaskWorker();
    void clientLeavingMidFrameLosesNothingOfOthers();
    void busyPortIsTriedAgainAndReportedOnce_data();
    void busyPortIsTriedAgainAndReportedOnce();
    void bothLoopbackAddressesAreServed();
    void loopbackAddressTakenIsTakenOnceFree_data();
    void loopbackAddressTakenIsTakenOnceFree();
    void networkClientsOnlyWhenAllowed();
    void listenersAreHandedToTheServicesManager();
    void passedSocketsServeTheRegister_data();
    void passedSocketsServeTheRegister();
    void clientAtAnotherAddressIsClosed();
    void systemsIpv4LoopbackIsEnoughWithoutIpv6();
    void anotherPortIsKeptUntilTheNewOneListens();
    void clientsWaitingAtTheDescriptorLimitAreServedAfterIt();
    void clientsOverTheBoundAreClosedAtOnce();
    void anotherAccountsClientsKeepNoOneOut_data();
    void anotherAccountsClientsKeepNoOneOut();
    void peerAccountIsTheConnectingSocketsOwner_data();
    void peerAccountIsTheConnectingSocketsOwner();
    void stopWithClientsConnected();
    void passwordReadIsMaskedInTheLog_data();
    void passwordReadIsMaskedInTheLog();
    void hostileClientHoldsUpNoOther_data();
    void hostileClientHoldsUpNoOther();

private:
    void startWorker();
    bool waitListening();

    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<StubExecutor> m_executor;
    QScopedPointer<HostController> m_controller;
    quint16 m_port = 0;
};

void HostTcpTest::init()
{
    m_dir.reset(new QTemporaryDir);
    ZunderSettingsTable::setTablesPath(m_dir->path());
    m_port = freePort();
    FrTypeAndModes table;
    QVERIFY(table.setValue(1, FrTypeAndModes::TcpPort, m_port));
    QVERIFY(table.save());
    VornValueFormatter::setImpl(QSharedPointer<StateImpl>::create());
    m_executor.reset(new StubExecutor);
}

void HostTcpTest::cleanup()
{
    m_controller.reset();
    m_executor.reset();
    VornValueFormatter::setImpl({});
    HostTcpWorker::setRetryIntervalMs(HostTcpWorker::DefaultRetryIntervalMs);
}

void HostTcpTest::startWorker()
{
    m_controller.reset(new HostController);
    QVERIFY(m_controller->start());
    connect(m_executor.data(), &StubExecutor::taskProcessed, m_controller->worker,
            &HostTcpWorker::taskProcessed, Qt::QueuedConnection);
}

bool HostTcpTest::waitListening()
{
    // The worker listens once its thread runs.
    QTcpSocket probe;
    for (int attempt = 0; attempt < 100; ++attempt) {
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(1000))
            return true;
        probe.abort();
        QThread::msleep(20);
    }
    return false;
}

void HostTcpTest::configuratorDrivesTheRegister()
{
    FrPortSettings().setTcpPort(m_port);
    FrPortSettings().setConnPassword(QStringLiteral("58"));
    startWorker();
    QVERIFY(waitListening());

    FrCommandsController configurator;
    // The controller takes the waits when it starts.
    ProtocolTimings timings;
    timings.addAnswerTimeoutMs = 300;
    timings.resultRequestIntervalMs = 300;
    ProtocolTimings::setCurrent(timings);
    QSignalSpy link(&configurator, &FrCommandsController::connectState);
    QSignalSpy answers(&configurator, &FrCommandsController::assyncAnswer);
    QSignalSpy errors(&configurator, &FrCommandsController::assyncError);
    QSignalSpy cleared(&configurator, &FrCommandsController::clearBufferComplete);
    QSignalSpy wrongPassword(&configurator, &FrCommandsController::connectionPasswordError);
    QVERIFY(configurator.start());
    QTRY_COMPARE(link.count(), 1);
    QVERIFY(link.first().first().toBool());

    configurator.sendClearBufferCommand();
    QTRY_COMPARE(cleared.count(), 1);

    // Queued at once, answered one after another on the asynchronous channel.
    const quint8 enter = configurator.sendSetModeCommand(1);
    const quint8 state = configurator.sendGetFrStateCommand(false);
    const quint8 type = configurator.sendGetFrDeviceTypeCommand().tid();
    QTRY_COMPARE(answers.count(), 3);
    QCOMPARE(answers.at(0), (QVariantList {enter, hex("5500")}));
    QCOMPARE(answers.at(1).at(0).value<quint8>(), state);
    QCOMPARE(answers.at(1).at(1).toByteArray(), QByteArray(1, 'D') + QByteArray(29, '\x07'));
    QCOMPARE(answers.at(2).at(0).value<quint8>(), type);
    QCOMPARE(FrTypeAnswer(answers.at(2).at(1).toByteArray()).error(), quint8(0));
    QVERIFY(errors.isEmpty());

    // The wrong password is known from the asynchronous error alone.
    FrPortSettings().setConnPassword(QStringLiteral("1234"));
    const quint8 refused = configurator.sendSetModeCommand(2);
    QTRY_COMPARE(wrongPassword.count(), 1);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first(), (QVariantList {refused, hex("558C00")}));
    QTRY_COMPARE(cleared.count(), 2);

    // Unannounced, the result is fetched with result requests and then acknowledged.
    m_executor->setAnnouncing(false);
    const quint8 exit = configurator.sendModeExitCommand();
    const quint8 after = configurator.sendModeExitCommand();
    QTRY_COMPARE(answers.count(), 5);
    QCOMPARE(answers.at(3), (QVariantList {exit, hex("5500")}));
    QCOMPARE(answers.at(4), (QVariantList {after, hex("5500")}));
    configurator.stop();
}

void HostTcpTest::addResultAcknowledgeClear()
{
    startWorker();
    QVERIFY(waitListening());
    Client client;
    QVERIFY(client.connectTo(m_port));

    client.send(2, hex("C4"));
    QCOMPARE(client.expect(2), hex("A5"));

    client.send(3, addRequest(2, 0x56, hex("0100000058")));
    QCOMPARE(client.expect(3), hex("A1"));
    QCOMPARE(client.expect(0xF0), hex("A6025500"));
    client.send(4, taskRequest(0xC3, 2));
    QCOMPARE(client.expect(4), hex("A35500"));
    client.send(5, taskRequest(0xC2, 2));
    QCOMPARE(client.expect(5), hex("A3"));
    client.send(6, taskRequest(0xC3, 2));
    QCOMPARE(client.expect(6), hex("B3"));

    // A task cleared before it ran is never executed nor announced.
    m_executor->pause();
    client.send(7, addRequest(3, 0x48));
    QCOMPARE(client.expect(7), hex("A1"));
    client.send(8, hex("C4"));
    QCOMPARE(client.expect(8), hex("A5"));
    m_executor->resume();
    client.send(9, taskRequest(0xC3, 3));
    QCOMPARE(client.expect(9), hex("B3"));
    QCOMPARE(client.expect(0xF0, 200), QByteArray("timeout"));
}

void HostTcpTest::wrongPasswordArrivesOnTheAsyncChannel()
{
    startWorker();
    QVERIFY(waitListening());
    Client client;
    QVERIFY(client.connectTo(m_port));
    client.send(2, addRequest(5, 0x56, hex("0100001234")));
    QCOMPARE(client.expect(0xF0), hex("A705558C00"));
    client.send(3, taskRequest(0xC3, 5));
    QCOMPARE(client.expect(3), hex("A4558C00"));
}

void HostTcpTest::stateAnswerIsBuiltByTheCore()
{
    startWorker();
    QVERIFY(waitListening());
    Client client;
    QVERIFY(client.connectTo(m_port));
    client.send(2, addRequest(6, 0x3F));
    QCOMPARE(client.expect(0xF0), hex("A606") + 'D' + QByteArray(29, '\x07'));
}

void HostTcpTest::refusedCommandIsAnsweredWithoutTheExecutor()
{
    m_executor->pause();
    startWorker();
    QVERIFY(waitListening());
    Client client;
    QVERIFY(client.connectTo(m_port));
    client.send(2, addRequest(7, 0x01));
    QCOMPARE(client.expect(2), hex("A4"));
    QCOMPARE(client.expect(0xF0), hex("A707557A00"));
    client.send(3, addRequest(8, 0x56, hex("01000000")));
    QCOMPARE(client.expect(0xF0), hex("A708551400"));
}

void HostTcpTest::queuedTaskWakesTheTaskWorker()
{
    m_executor->pause();
    startWorker();
    QVERIFY(waitListening());
    // Counted as it is emitted, before the answer to the same frame leaves the worker.
    std::atomic<int> queued {0};
    QObject counter;
    connect(
            m_controller->worker, &HostTcpWorker::taskQueued, &counter, [&queued] { ++queued; },
            Qt::DirectConnection);
    Client client;
    QVERIFY(client.connectTo(m_port));

    // Requests that queue nothing.
    client.send(2, hex("C4"));
    QCOMPARE(client.expect(2), hex("A5"));
    client.send(3, taskRequest(0xC3, 5));
    QCOMPARE(client.expect(3), hex("B3"));
    client.send(4, addRequest(7, 0x01));
    QCOMPARE(client.expect(4), hex("A4"));
    QCOMPARE(queued.load(), 0);

    client.send(5, addRequest(8, 0x48));
    QCOMPARE(client.expect(5), hex("A1"));
    QCOMPARE(queued.load(), 1);
    client.send(6, taskRequest(0xC3, 8));
    QCOMPARE(client.expect(6), hex("A1"));
    QCOMPARE(queued.load(), 1);
}

void HostTcpTest::clientLeavingMidFrameLosesNothingOfOthers()
{
    m_executor->pause();
    startWorker();
    QVERIFY(waitListening());
    Client staying;
    QVERIFY(staying.connectTo(m_port));
    staying.send(2, addRequest(2, 0x3F));
    QCOMPARE(staying.expect(2), hex("A1"));

    {
        Client leaving;
        QVERIFY(leaving.connectTo(m_port));
        leaving.send(2, addRequest(2, 0x48));
        QCOMPARE(leaving.expect(2), hex("A1"));
        // Half a frame, then gone.
        leaving.socket.write(hex("FE0600"));
        leaving.socket.waitForBytesWritten(1000);
        leaving.socket.disconnectFromHost();
    }
    QTest::qWait(100);
    m_executor->resume();

    QCOMPARE(staying.expect(0xF0).left(2), hex("A602"));
    staying.send(3, taskRequest(0xC3, 2));
    QCOMPARE(staying.expect(3).left(2), hex("A344"));
}

void HostTcpTest::busyPortIsTriedAgainAndReportedOnce_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("held by this account") << QString();
    QTest::newRow("held by another account") << QStringLiteral("nobody");
}

// The log says who holds the port, once, and the port is taken when it comes free.
void HostTcpTest::busyPortIsTriedAgainAndReportedOnce()
{
    QFETCH(QString, account);
    HostTcpWorker::setRetryIntervalMs(30);
    QTcpServer squatter;
    std::unique_ptr<ForeignListener> foreign;
    uid_t holder = ::geteuid();
    if (account.isEmpty()) {
        QVERIFY(squatter.listen(QHostAddress::LocalHost, m_port));
    } else {
        if (::geteuid() != 0 || !::getpwnam("nobody"))
            QSKIP("Another account's listener needs root and an account nobody");
        holder = ::getpwnam("nobody")->pw_uid;
        foreign = std::make_unique<ForeignListener>("nobody", ForeignListener::Mode::Taking,
                                                    m_port);
        QCOMPARE(foreign->port(), m_port);
    }

    LogCapture log;
    startWorker();
    QTest::qWait(200);
    squatter.close();
    foreign.reset();

    Client client;
    QTRY_VERIFY_WITH_TIMEOUT(client.connectTo(m_port), LinkWaitMs);
    client.send(2, hex("C4"));
    QCOMPARE(client.expect(2), hex("A5"));
    QCOMPARE(log.count(QStringLiteral("cannot be served")), 1);
    QCOMPARE(log.count(QStringLiteral("is held by a program of %1")
                               .arg(qtkit::UserAccount::describe(holder))),
             1);
}

// "localhost" leads a client to ::1 first on many computers: a port left free there would be
// any account's to take, and the register's clients would talk to that account.
void HostTcpTest::bothLoopbackAddressesAreServed()
{
    if (!PortCheck::hasIpv6Loopback())
        QSKIP("This computer has no IPv6 loopback address");
    startWorker();
    QVERIFY(waitListening());
    Client client;
    QVERIFY(QTest::qWaitFor([&] { return client.connectTo(m_port, QHostAddress::LocalHostIPv6); },
                            LinkWaitMs));
    client.send(2, hex("C4"));
    QCOMPARE(client.expect(2), hex("A5"));

    for (const QHostAddress &address :
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6),
          QHostAddress(QHostAddress::Any)})
        QVERIFY2(!PortCheck::canListen(address, m_port), qPrintable(address.toString()));
}

void HostTcpTest::loopbackAddressTakenIsTakenOnceFree_data()
{
    QTest::addColumn<QHostAddress>("taken");
    QTest::addColumn<QHostAddress>("free");
    QTest::newRow("127.0.0.1 taken")
            << QHostAddress(QHostAddress::LocalHost) << QHostAddress(QHostAddress::LocalHostIPv6);
    QTest::newRow("::1 taken") << QHostAddress(QHostAddress::LocalHostIPv6)
                               << QHostAddress(QHostAddress::LocalHost);
}

// The address that is free is served meanwhile; the other is reported once and taken when
// it comes free.
void HostTcpTest::loopbackAddressTakenIsTakenOnceFree()
{
    QFETCH(QHostAddress, taken);
    QFETCH(QHostAddress, free);
    if (!PortCheck::hasIpv6Loopback())
        QSKIP("This computer has no IPv6 loopback address");
    HostTcpWorker::setRetryIntervalMs(30);
    QTcpServer squatter;
    QVERIFY(squatter.listen(taken, m_port));

    LogCapture log;
    startWorker();
    Client client;
    QVERIFY(QTest::qWaitFor([&] { return client.connectTo(m_port, free); }, LinkWaitMs));
    client.send(2, hex("C4"));
    QCOMPARE(client.expect(2), hex("A5"));
    QTest::qWait(200);
    squatter.close();

    Client late;
    QVERIFY(QTest::qWaitFor([&] { return late.connectTo(m_port, taken); }, LinkWaitMs));
    late.send(2, hex("C4"));
    QCOMPARE(late.expect(2), hex("A5"));
    QCOMPARE(log.count(QStringLiteral("cannot be served")), 1);
    QCOMPARE(log.count(QStringLiteral("cannot be served on %1 port").arg(taken.toString())), 1);
}

void HostTcpTest::networkClientsOnlyWhenAllowed()
{
    QHostAddress lan;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            lan = address;
    }
    if (lan.isNull())
        QSKIP("This computer has no network address besides loopback");

    startWorker();
    QVERIFY(waitListening());
    Client outsider;
    QVERIFY(!outsider.connectTo(m_port, lan));
    m_controller.reset();

    FrTypeAndModes table;
    QVERIFY(table.setValue(1, FrTypeAndModes::TcpFromNetwork, 1));
    QVERIFY(table.save());
    startWorker();
    QVERIFY(waitListening());
    Client neighbour;
    QVERIFY(neighbour.connectTo(m_port, lan));
    neighbour.send(2, hex("C4"));
    QCOMPARE(neighbour.expect(2), hex("A5"));
}

// Under the services manager the worker hands it the sockets it listens on, so that the
// port stays taken between its runs.
void HostTcpTest::listenersAreHandedToTheServicesManager()
{
    ManagerRig manager;
    manager.hand();
    startWorker();
    QVERIFY(waitListening());
    QStringList expected {QStringLiteral("127.0.0.1 %1").arg(m_port)};
    if (PortCheck::hasIpv6Loopback())
        expected << QStringLiteral("::1 %1").arg(m_port);
    QList<QStringList> sets;
    QTRY_VERIFY_WITH_TIMEOUT(!(sets += manager.sets()).isEmpty(), LinkWaitMs);
    QCOMPARE(sets.last(), expected);
}

void HostTcpTest::passedSocketsServeTheRegister_data()
{
    using Holder = ManagerRig::Holder;
    QTest::addColumn<bool>("network");
    QTest::addColumn<QList<Passing>>("passed");
    // Where the register serves afterwards ("%1" for its port, "%2" for the other), sorted.
    QTest::addColumn<QStringList>("handed");
    // Whether its clients are served at the other port.
    QTest::addColumn<bool>("atTheOtherPort");
    QTest::addColumn<QString>("said");

    const QHostAddress ipv4(QHostAddress::LocalHost);
    const QHostAddress ipv6(QHostAddress::LocalHostIPv6);
    const QHostAddress every(QHostAddress::Any);
    const QStringList loopback {QStringLiteral("127.0.0.1 %1 (passed)"),
                                QStringLiteral("::1 %1 (passed)")};
    QTest::newRow("its own from the last run")
            << false
            << QList<Passing> {{ipv4, false, Holder::LastRun}, {ipv6, false, Holder::LastRun}}
            << loopback << false << QString();
    QTest::newRow("the system's") << false
                                  << QList<Passing> {{ipv4, false, Holder::System},
                                                     {ipv6, false, Holder::System}}
                                  << loopback << false << QString();
    // Nobody can listen on every address beside them, the register not either: it serves
    // them and neither blames its own account nor lets them go.
    QTest::newRow("every address asked, the loopback addresses of the last run")
            << true
            << QList<Passing> {{ipv4, false, Holder::LastRun}, {ipv6, false, Holder::LastRun}}
            << loopback << false
            << "beside the sockets that the services manager holds for the register on "
               "127.0.0.1, ::1";
    QTest::newRow("every address asked, the system's of the loopback addresses")
            << true << QList<Passing> {{ipv4, false, Holder::System}, {ipv6, false, Holder::System}}
            << loopback << false
            << "The system holds no socket of the register's port %1 on every address, and the "
               "register never listens there by itself: it serves what the system holds until "
               "the computer's administrator runs: sudo systemctl enable --now "
               "svcwarden-register-network@%1.socket && sudo systemctl restart svcwarden";
    // A client that reaches the socket at another address is closed (see
    // clientAtAnotherAddressIsClosed).
    QTest::newRow("the loopback addresses asked, the system's of every address")
            << false << QList<Passing> {{every, false, Holder::System}}
            << QStringList {QStringLiteral("every address %1 (passed)")} << false
            << "The system also holds svcwarden-register-network@%1.socket for the register, "
               "which is set to serve port %1 on 127.0.0.1, ::1 and serves that; unless the "
               "setting changes to it, the computer's administrator lets it go with: sudo "
               "systemctl enable --now svcwarden-register@%1.socket && sudo systemctl restart "
               "svcwarden, then sudo systemctl disable --now "
               "svcwarden-register-network@%1.socket && sudo systemctl restart svcwarden";
    QTest::newRow("the port changed, the last run's old port")
            << false
            << QList<Passing> {{ipv4, true, Holder::LastRun}, {ipv6, true, Holder::LastRun}}
            << QStringList {QStringLiteral("127.0.0.1 %1"), QStringLiteral("::1 %1")} << false
            << QString();
    // A socket of its own at the new port would keep the system's unit of it out.
    QTest::newRow("the port changed, the system's old port")
            << false << QList<Passing> {{ipv4, true, Holder::System}, {ipv6, true, Holder::System}}
            << QStringList {QStringLiteral("127.0.0.1 %2 (passed)"),
                            QStringLiteral("::1 %2 (passed)")}
            << true
            << "The system holds no socket of the register's port %1 on 127.0.0.1, ::1, and the "
               "register never listens there by itself: it serves what the system holds until "
               "the computer's administrator runs: sudo systemctl enable --now "
               "svcwarden-register@%1.socket && sudo systemctl restart svcwarden";
    QTest::newRow("the port changed, the system's old and new ports")
            << false
            << QList<Passing> {{ipv4, true, Holder::System},
                               {ipv6, true, Holder::System},
                               {ipv4, false, Holder::System},
                               {ipv6, false, Holder::System}}
            << loopback << false
            << "The system also holds svcwarden-register@%2.socket for the register, which is "
               "set to serve port %1 on 127.0.0.1, ::1 and serves that; unless the setting "
               "changes to it, the computer's administrator lets it go with: sudo systemctl "
               "disable --now svcwarden-register@%2.socket && sudo systemctl restart svcwarden";
}

void HostTcpTest::passedSocketsServeTheRegister()
{
    QFETCH(bool, network);
    QFETCH(QList<Passing>, passed);
    QFETCH(QStringList, handed);
    QFETCH(bool, atTheOtherPort);
    QFETCH(QString, said);
    if (!PortCheck::hasIpv6Loopback())
        QSKIP("This computer has no IPv6 loopback address");
    FrTypeAndModes table;
    QVERIFY(table.setValue(1, FrTypeAndModes::TcpFromNetwork, network ? 1 : 0));
    QVERIFY(table.save());
    ManagerRig manager;
    const quint16 otherPort = freePort();
    for (const Passing &passing : passed)
        QVERIFY(manager.pass(passing.address, passing.otherPort ? otherPort : m_port,
                             passing.holder));
    manager.hand();
    LogCapture log;
    startWorker();

    QList<QStringList> sets;
    QTRY_VERIFY_WITH_TIMEOUT(!(sets += manager.sets()).isEmpty(), LinkWaitMs);
    // %1 and %2 as they stand, also where only %2 does.
    const auto withPorts = [&](QString text) {
        return text.replace(QStringLiteral("%1"), QString::number(m_port))
                .replace(QStringLiteral("%2"), QString::number(otherPort));
    };
    QStringList expected;
    for (const QString &place : handed)
        expected << withPorts(place);
    QCOMPARE(sets.last(), expected);
    for (const QHostAddress &address :
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        Client client;
        QVERIFY2(client.connectTo(atTheOtherPort ? otherPort : m_port, address),
                 qPrintable(address.toString()));
        client.send(2, hex("C4"));
        QCOMPARE(client.expect(2), hex("A5"));
    }
    if (atTheOtherPort)
        QVERIFY(PortCheck::canListen(QHostAddress::LocalHost, m_port));
    QCOMPARE(log.count(QStringLiteral("is held by a program of")), 0);
    if (said.isEmpty()) {
        QCOMPARE(log.count(QStringLiteral("cannot be served")), 0);
        QCOMPARE(log.count(QStringLiteral("The system ")), 0);
    } else {
        QVERIFY2(log.count(withPorts(said)) == 1,
                 qPrintable(log.messages().join(QLatin1Char('\n'))));
    }
}

// On every address, while only this computer is to be served: a client that reaches the
// socket at an address that is not the register's is closed at once and never answered,
// and the register's own clients are served.
void HostTcpTest::clientAtAnotherAddressIsClosed()
{
    ManagerRig manager;
    QVERIFY(manager.pass(QHostAddress::Any, m_port, ManagerRig::Holder::System));
    manager.hand();
    LogCapture log;
    startWorker();
    QVERIFY(waitListening());

    Client elsewhere;
    QVERIFY(elsewhere.connectTo(m_port, QHostAddress(QStringLiteral("127.0.0.2"))));
    elsewhere.send(2, hex("C4"));
    QTRY_COMPARE_WITH_TIMEOUT(elsewhere.socket.state(), QAbstractSocket::UnconnectedState,
                              LinkWaitMs);
    QCOMPARE(elsewhere.socket.readAll(), QByteArray());
    QCOMPARE(log.count(QStringLiteral("it came to an address that is not the register's")), 1);

    Client own;
    QVERIFY(own.connectTo(m_port));
    own.send(2, hex("C4"));
    QCOMPARE(own.expect(2), hex("A5"));
}

// A computer without IPv6 has no ::1: the system's socket of 127.0.0.1 holds all of the
// register's loopback port there. Where the computer has IPv6, ::1 is missing and the
// register says so; it never listens there itself either way.
void HostTcpTest::systemsIpv4LoopbackIsEnoughWithoutIpv6()
{
    ManagerRig manager;
    QVERIFY(manager.pass(QHostAddress::LocalHost, m_port, ManagerRig::Holder::System));
    manager.hand();
    LogCapture log;
    startWorker();

    QList<QStringList> sets;
    QTRY_VERIFY_WITH_TIMEOUT(!(sets += manager.sets()).isEmpty(), LinkWaitMs);
    QCOMPARE(sets.last(), QStringList {QStringLiteral("127.0.0.1 %1 (passed)").arg(m_port)});
    Client client;
    QVERIFY(client.connectTo(m_port));
    client.send(2, hex("C4"));
    QCOMPARE(client.expect(2), hex("A5"));
    const bool ipv6 = qtkit::ListeningSocket::hasIpv6();
    QCOMPARE(log.count(QStringLiteral("The system holds no socket of the register's port %1 on "
                                      "127.0.0.1, ::1")
                               .arg(m_port)),
             ipv6 ? 1 : 0);
    QCOMPARE(log.count(QStringLiteral("This computer has no IPv6")), ipv6 ? 0 : 1);
    if (PortCheck::hasIpv6Loopback())
        QVERIFY(PortCheck::canListen(QHostAddress::LocalHostIPv6, m_port));
}

// After a change of the port the old one stays held until the register listens on the new
// one: another program that holds the new one for a while wins no gap on the old one.
void HostTcpTest::anotherPortIsKeptUntilTheNewOneListens()
{
    HostTcpWorker::setRetryIntervalMs(30);
    ManagerRig manager;
    const quint16 oldPort = freePort();
    QVERIFY(manager.pass(QHostAddress::LocalHost, oldPort));
    manager.hand();
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::LocalHost, m_port));
    startWorker();

    QList<QStringList> sets;
    QTRY_VERIFY_WITH_TIMEOUT(!(sets += manager.sets()).isEmpty(), LinkWaitMs);
    QVERIFY2(sets.last().contains(QStringLiteral("127.0.0.1 %1 (passed)").arg(oldPort)),
             qPrintable(sets.last().join(QLatin1Char(','))));
    squatter.close();
    QTRY_VERIFY_WITH_TIMEOUT(
            (sets += manager.sets()).last().contains(QStringLiteral("127.0.0.1 %1").arg(m_port)),
            LinkWaitMs);
    QVERIFY2(sets.last().filter(QString::number(oldPort)).isEmpty(),
             qPrintable(sets.last().join(QLatin1Char(','))));
}

void HostTcpTest::clientsWaitingAtTheDescriptorLimitAreServedAfterIt()
{
    startWorker();
    QVERIFY(waitListening());
    LogCapture log;
    // The client's socket exists before the squeeze; connecting needs no new one.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    {
        DescriptorSqueeze squeeze;
        QVERIFY(squeeze.isFull());
        // The kernel completes the connection; the worker cannot take it.
        QCOMPARE(::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("cannot be accepted")) > 0, LinkWaitMs);
    }
    Client client;
    QVERIFY(client.socket.setSocketDescriptor(fd));
    client.send(2, hex("C4"));
    QCOMPARE(client.expect(2), hex("A5"));
    QCOMPARE(log.count(QStringLiteral("cannot be accepted")), 1);
}

// Past the bound a client is closed as it comes, with one log line for the lot of them;
// the clients within the bound are served meanwhile, and a place that comes free is taken.
void HostTcpTest::clientsOverTheBoundAreClosedAtOnce()
{
    const QString taken = QStringLiteral("Register client connected");
    const QString left = QStringLiteral("Register client disconnected");
    const QString closed = QStringLiteral("closed at once");
    LogCapture log;
    startWorker();
    const auto served = [](Client &client) {
        client.send(2, hex("C4"));
        return client.expect(2) == hex("A5");
    };
    std::vector<std::unique_ptr<Client>> clients;
    while (int(clients.size()) < HostTcpWorker::MaxClients) {
        clients.push_back(std::make_unique<Client>());
        Client &client = *clients.back();
        // Refused until the worker listens; only the connection that is made reaches it.
        QVERIFY(QTest::qWaitFor([&] { return client.connectTo(m_port); }, LinkWaitMs));
        // Served before the next one comes: the worker has taken it.
        QVERIFY(served(client));
    }

    // Fewer than the listening socket's backlog, which the computer keeps for the worker.
    std::vector<std::unique_ptr<QTcpSocket>> over;
    for (int i = 0; i < 16; ++i) {
        over.push_back(std::make_unique<QTcpSocket>());
        over.back()->connectToHost(QHostAddress::LocalHost, m_port);
    }
    for (const std::unique_ptr<QTcpSocket> &socket : over)
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, LinkWaitMs);
    QCOMPARE(log.count(taken), HostTcpWorker::MaxClients);
    QCOMPARE(log.count(closed), 1);
    QVERIFY(served(*clients.front()));
    QVERIFY(served(*clients.back()));

    // A place that comes free is taken, and a flood after it is told of again.
    clients.front().reset();
    QTRY_COMPARE_WITH_TIMEOUT(log.count(left), 1, LinkWaitMs);
    Client next;
    QVERIFY(next.connectTo(m_port));
    QVERIFY(served(next));
    QTcpSocket another;
    another.connectToHost(QHostAddress::LocalHost, m_port);
    QTRY_COMPARE_WITH_TIMEOUT(another.state(), QAbstractSocket::UnconnectedState, LinkWaitMs);
    QCOMPARE(log.count(closed), 2);
}

void HostTcpTest::anotherAccountsClientsKeepNoOneOut_data()
{
    QTest::addColumn<ForeignConnections::From>("from");
    QTest::newRow("from 127.0.0.1") << ForeignConnections::From::Loopback;
    QTest::newRow("each from an address of its own, bound to the loopback device")
            << ForeignConnections::From::OwnAddressesOnTheLoopbackDevice;
}

// Another account of the computer that holds every place with idle connections keeps
// no point-of-sale program of this one out, whatever loopback addresses and device its
// sockets are bound to: the newcomer takes the place of the quietest of them, and that
// account's next connection is closed at once.
void HostTcpTest::anotherAccountsClientsKeepNoOneOut()
{
    QFETCH(ForeignConnections::From, from);
    if (::geteuid() != 0)
        QSKIP("Connections of another account need root");
    if (!::getpwnam("nobody"))
        QSKIP("This computer has no account nobody");
    const QString nobodys = QStringLiteral("(uid %1)").arg(::getpwnam("nobody")->pw_uid);
    LogCapture log;
    startWorker();
    QVERIFY(waitListening());
    // The probe of waitListening has come and gone.
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("Register client disconnected")), 1,
                              LinkWaitMs);

    // Fewer over the bound than the listening socket's backlog, which the computer keeps.
    const ForeignConnections flood("nobody", m_port, HostTcpWorker::MaxClients + 8, from);
    QCOMPARE(flood.connected(), HostTcpWorker::MaxClients + 8);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("closed at once")), 1, LinkWaitMs);
    const QStringList served = log.messages().filter(QStringLiteral("connected from"));
    QCOMPARE(served.filter(nobodys).size(), HostTcpWorker::MaxClients);

    Client own;
    QVERIFY(own.connectTo(m_port));
    own.send(2, hex("C4"));
    QCOMPARE(own.expect(2), hex("A5"));
    QCOMPARE(log.count(QStringLiteral("closed for a client of uid %1").arg(::geteuid())), 1);

    // The other account's next connection takes nothing back.
    const ForeignConnections again("nobody", m_port, 1, from);
    QCOMPARE(again.connected(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("closed at once")), 2, LinkWaitMs);
    own.send(3, hex("C4"));
    QCOMPARE(own.expect(3), hex("A5"));
}

void HostTcpTest::peerAccountIsTheConnectingSocketsOwner_data()
{
    QTest::addColumn<QHostAddress>("listening");
    QTest::addColumn<QHostAddress>("connecting");
    QTest::newRow("IPv4") << QHostAddress(QHostAddress::LocalHost)
                          << QHostAddress(QHostAddress::LocalHost);
    QTest::newRow("IPv6") << QHostAddress(QHostAddress::LocalHostIPv6)
                          << QHostAddress(QHostAddress::LocalHostIPv6);
    // A server on every address sees an IPv4 client as ::ffff:127.0.0.1.
    QTest::newRow("IPv4 to a server on every address")
            << QHostAddress(QHostAddress::Any) << QHostAddress(QHostAddress::LocalHost);
}

void HostTcpTest::peerAccountIsTheConnectingSocketsOwner()
{
    QFETCH(QHostAddress, listening);
    QFETCH(QHostAddress, connecting);
    QTcpServer server;
    if (!server.listen(listening))
        QSKIP("This computer cannot listen there");
    QTcpSocket client;
    client.connectToHost(connecting, server.serverPort());
    QVERIFY(client.waitForConnected(LinkWaitMs));
    QVERIFY(server.waitForNewConnection(LinkWaitMs));
    QTcpSocket *served = server.nextPendingConnection();
    QVERIFY(served);
    QCOMPARE(PeerAccount::of(int(served->socketDescriptor())),
             QStringLiteral("uid %1").arg(::geteuid()));
}

void HostTcpTest::passwordReadIsMaskedInTheLog_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("masked");
    QTest::newRow("password cell, announced") << 3 << 1 << true << true;
    QTest::newRow("password cell, fetched") << 3 << 1 << false << true;
    QTest::newRow("cashier's name") << 3 << 2 << true << false;
}

// A read of a cashier's password cell is answered as any read, and its value stays out
// of the debug log; other cells are logged as they are.
void HostTcpTest::passwordReadIsMaskedInTheLog()
{
    QFETCH(int, table);
    QFETCH(int, field);
    QFETCH(bool, announced);
    QFETCH(bool, masked);
    m_executor->setAnnouncing(announced);
    startWorker();
    QVERIFY(waitListening());
    Client client;
    QVERIFY(client.connectTo(m_port));

    LogCapture log;
    const QByteArray read = QByteArray(1, char(table)) + hex("0001") + char(field);
    client.send(2, addRequest(2, FrCommand::ReadTableCell, read));
    QCOMPARE(client.expect(2), hex("A1"));
    QByteArray answer;
    if (announced) {
        answer = client.expect(0xF0).mid(2);
    } else {
        QByteArray state;
        for (int attempt = 0; attempt < 100 && !state.startsWith(hex("A3")); ++attempt) {
            client.send(3, taskRequest(0xC3, 2));
            state = client.expect(3);
        }
        answer = state.mid(1);
    }
    // "U", result 0, the cell's value.
    QVERIFY2(answer.startsWith(hex("5500")) && answer.size() > 2, answer.toHex().constData());
    const QString value = QString::fromLatin1(answer.mid(2).toHex(' '));
    const QString logged = log.messages().join(QLatin1Char('\n'));
    QCOMPARE(logged.contains(value), !masked);
    QVERIFY(logged.contains(QStringLiteral("2a 2a")) == masked);
}

void HostTcpTest::hostileClientHoldsUpNoOther_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("drips a frame that never ends") << int(HostilePeer::Drip) << false;
    QTest::newRow("floods garbage") << int(HostilePeer::Garbage) << false;
    QTest::newRow("floods requests, reads no answer") << int(HostilePeer::FrameFlood) << true;
    QTest::newRow("stalls") << int(HostilePeer::Stall) << false;
}

// Another client is served meanwhile, the client's unsent answers stay bounded, and the
// worker stops.
void HostTcpTest::hostileClientHoldsUpNoOther()
{
    QFETCH(int, behaviour);
    QFETCH(bool, dropped);
    // Millions of frames: their debug lines would only slow the flood down.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    auto restoreRules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    startWorker();
    QVERIFY(waitListening());

    LogCapture log;
    HostilePeer peer(HostilePeer::Behaviour(behaviour), FrWire::encodeFrame(2, hex("C4")));
    peer.connectTo(m_port);
    QTRY_VERIFY(peer.isConnected());
    if (behaviour == HostilePeer::Drip)
        QTRY_VERIFY(peer.bytesSent() > 5);
    else if (behaviour != HostilePeer::Stall)
        QTRY_VERIFY(peer.bytesSent() > 4 * HostTcpWorker::ClientReadBufferSize);

    Client other;
    QVERIFY(other.connectTo(m_port));
    for (quint8 tid = 2; tid < 5; ++tid) {
        other.send(tid, addRequest(tid, 0x3F));
        QCOMPARE(other.expect(tid), hex("A1"));
        QCOMPARE(other.expect(0xF0).left(2), hex("A6") + char(tid));
    }

    if (dropped) {
        QTRY_VERIFY_WITH_TIMEOUT(!peer.isConnected(), 120000);
        QVERIFY(log.contains(QStringLiteral("Register client dropped")));
        other.send(5, hex("C4"));
        QCOMPARE(other.expect(5), hex("A5"));
    } else {
        QVERIFY(peer.isConnected());
    }

    QElapsedTimer clock;
    clock.start();
    m_controller->stop();
    // A hang guard, not a measurement.
    QVERIFY(clock.elapsed() < 10000);
    QTRY_VERIFY(!peer.isConnected());
}

void HostTcpTest::stopWithClientsConnected()
{
    startWorker();
    QVERIFY(waitListening());
    Client first;
    Client second;
    QVERIFY(first.connectTo(m_port));
    QVERIFY(second.connectTo(m_port));
    first.send(2, hex("C4"));
    QCOMPARE(first.expect(2), hex("A5"));
    second.send(2, hex("C4"));
    QCOMPARE(second.expect(2), hex("A5"));
    // The worker's sockets go with its server, and each tells of its end from its own
    // destructor, when it is no QTcpSocket any more.
    LogCapture log;
    m_controller->stop();
    QCOMPARE(log.count(QStringLiteral("Register client disconnected")), 2);
    QTRY_COMPARE(first.socket.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(second.socket.state(), QAbstractSocket::UnconnectedState);
}

QTEST_GUILESS_MAIN(HostTcpTest)
#include "tst_hosttcp.moc"
