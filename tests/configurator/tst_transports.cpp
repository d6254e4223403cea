#include "support/environmentoverride.h"
#include "support/foreignlistener.h"
#include "support/hostilepeer.h"

#include "protocol/franswerbacklog.h"
#include "protocol/frcommandscontroller.h"
#include "protocol/hostrs232worker.h"
#include "protocol/hosttcpworker.h"
#include "protocol/protocoltimings.h"
#include "protocol/registerpeercheck.h"
#include "settings/frportsettings.h"

#include "vornframe/frwire.h"

#include "qtkit/abstractworkercontroller.h"

#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Runs one transport in a thread of its own, as the command controller does.
class WorkerHost : public qtkit::AbstractWorkerController
{
public:
    explicit WorkerHost(FrHostWorker *worker)
        : m_worker(worker)
    { }
    ~WorkerHost() override { stop(); }

protected:
    bool doStart() override
    {
        addWorkerToThread(m_worker)->start();
        return true;
    }

private:
    FrHostWorker *m_worker;
};

// What a transport reports, received in the test's thread.
class Recorder : public QObject
{
public:
    explicit Recorder(FrHostWorker *worker)
    {
        connect(worker, &FrHostWorker::answerReceived, this,
                [this](quint8 id, const QByteArray &data) {
                    events << QStringLiteral("frame %1 %2")
                                      .arg(id)
                                      .arg(QString::fromLatin1(data.toHex()));
                });
        connect(worker, &FrHostWorker::connectState, this, [this](bool up) {
            events << QStringLiteral("link %1").arg(QLatin1String(up ? "up" : "down"));
        });
        connect(worker, &FrHostWorker::linkFailed, this, [this](const LinkFailure &failure) {
            events << failed(failure.kind(), failure.place());
        });
    }
    static QString failed(LinkFailure::Kind kind, const QString &place)
    {
        return QStringLiteral("failed %1 %2").arg(kind).arg(place);
    }
    QStringList events;
};

// A register whose listening queue is full, on a loopback port: it takes no connection.
class FullListener
{
public:
    FullListener()
        : m_listener(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        // The queue of a backlog of 0 holds one connection, which nobody takes.
        m_filler.connectToHost(QHostAddress::LocalHost, ntohs(address.sin_port));
        if (m_filler.waitForConnected(10000))
            m_port = ntohs(address.sin_port);
    }
    ~FullListener()
    {
        if (m_listener >= 0)
            ::close(m_listener);
    }
    FullListener(const FullListener &) = delete;
    FullListener &operator=(const FullListener &) = delete;

    // 0 when it could not be made.
    quint16 port() const { return m_port; }

private:
    int m_listener;
    QTcpSocket m_filler;
    quint16 m_port = 0;
};

// Made while the link's waits are those given; workers made later get the program's.
template<typename Worker>
Worker *madeWith(const ProtocolTimings &timings)
{
    ProtocolTimings::setCurrent(timings);
    auto *worker = new Worker;
    ProtocolTimings::setCurrent(ProtocolTimings());
    return worker;
}

void sendTo(FrHostWorker *worker, quint8 id, const QByteArray &data)
{
    QMetaObject::invokeMethod(worker, "sendCommand", Qt::QueuedConnection, Q_ARG(quint8, id),
                              Q_ARG(QByteArray, data));
}

QByteArray readUntil(QIODevice &device, int size)
{
    QByteArray bytes;
    QElapsedTimer clock;
    clock.start();
    while (bytes.size() < size && clock.elapsed() < 5000) {
        if (device.bytesAvailable() == 0)
            device.waitForReadyRead(50);
        bytes += device.readAll();
    }
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(LinkFailure::Kind)

class TestTransports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void tcpLink_data();
    void tcpLink();
    void tcpWithoutListener();
    void tcpConnectionNotMadeInTime();
    void givenUpSocketsAreFreed_data();
    void givenUpSocketsAreFreed();
    void hostileRegister_data();
    void hostileRegister();
    void registerOfAnotherAccountIsSentNothing_data();
    void registerOfAnotherAccountIsSentNothing();
    void registerPeerCheck_data();
    void registerPeerCheck();
    void endOfNoKnownAccountIsRefused();
    void serialLink();
    void serialPortThatDoesNotOpen();

private:
    bool startSocat(QProcess &socat, const QString &hostPort, const QString &registerPort);
};

void TestTransports::init()
{
    QFile::remove(FrPortSettings().filePath());
}

void TestTransports::tcpLink_data()
{
    QTest::addColumn<bool>("byTheRegister");
    QTest::newRow("ended by the register") << true;
    QTest::newRow("ended by the program") << false;
}

void TestTransports::tcpLink()
{
    QFETCH(bool, byTheRegister);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    FrPortSettings settings;
    settings.setTcpPort(server.serverPort());
    // Neither is read: the link always goes over TCP to this computer.
    settings.setTcpUse(false);
    settings.setTcpAddress(QStringLiteral("192.0.2.1"));

    auto *worker = new HostTcpWorker;
    Recorder recorder(worker);
    WorkerHost host(worker);
    host.start();
    QTRY_VERIFY(server.hasPendingConnections());
    QTcpSocket *peer = server.nextPendingConnection();
    QTRY_COMPARE(recorder.events, QStringList {QStringLiteral("link up")});

    sendTo(worker, 2, hex("c4"));
    const QByteArray frame = FrWire::encodeFrame(2, hex("c4"));
    QCOMPARE(readUntil(*peer, frame.size()).toHex(), frame.toHex());

    // Two frames in one segment give two frames, in order.
    peer->write(FrWire::encodeFrame(2, hex("00")) + FrWire::encodeFrame(0xF0, hex("a6025500")));
    QTRY_COMPARE(recorder.events,
                 (QStringList {QStringLiteral("link up"), QStringLiteral("frame 2 00"),
                               QStringLiteral("frame 240 a6025500")}));

    // A link that the register ends is reported down first, then why; one that the program
    // ends is no failure.
    QStringList ended {QStringLiteral("link down")};
    if (byTheRegister) {
        peer->disconnectFromHost();
        ended << Recorder::failed(LinkFailure::Closed,
                                  QStringLiteral("localhost:%1").arg(server.serverPort()));
    } else {
        host.stop();
    }
    QTRY_COMPARE(recorder.events.mid(3), ended);
    QTest::qWait(100);
    QCOMPARE(recorder.events.mid(3), ended);
}

void TestTransports::tcpWithoutListener()
{
    quint16 port = 0;
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        port = server.serverPort();
    }
    FrPortSettings().setTcpPort(port);

    FrCommandsController controller;
    QSignalSpy state(&controller, &FrCommandsController::connectState);
    QStringList failures;
    connect(&controller, &FrCommandsController::linkFailed, this,
            [&failures](const LinkFailure &failure) {
                failures << Recorder::failed(failure.kind(), failure.place());
            });
    QVERIFY(controller.start());
    const QString refused
            = Recorder::failed(LinkFailure::Refused, QStringLiteral("localhost:%1").arg(port));
    QTRY_COMPARE(failures, QStringList {refused});
    QCOMPARE(controller.lastFailure().kind(), LinkFailure::Refused);
    // Once.
    QTest::qWait(200);
    QCOMPARE(failures, QStringList {refused});
    QCOMPARE(state.count(), 0);
    QVERIFY(!controller.isConnected());
}

// A register whose listening queue is full takes no more connections: the attempt is given
// up with the program's bound for an answer, which the test shortens to sit it out.
void TestTransports::tcpConnectionNotMadeInTime()
{
    FullListener listener;
    const quint16 port = listener.port();
    QVERIFY(port != 0);
    FrPortSettings().setTcpPort(port);

    ProtocolTimings timings;
    timings.noAnswerMs = 500;
    auto *worker = madeWith<HostTcpWorker>(timings);
    Recorder recorder(worker);
    WorkerHost host(worker);
    host.start();
    QTRY_COMPARE(recorder.events,
                 QStringList {Recorder::failed(LinkFailure::NoAnswer,
                                               QStringLiteral("localhost:%1").arg(port))});
}

void TestTransports::givenUpSocketsAreFreed_data()
{
    QTest::addColumn<QString>("giveUp");
    QTest::newRow("connection not made in time") << "not made in time";
    QTest::newRow("link ended by the register") << "ended by the register";
    QTest::newRow("link cut for a flood") << "flooded";
    QTest::newRow("link stopped") << "stopped";
    QTest::newRow("link started again") << "started again";
}

// Each time the link gives a connection up and makes a new one, the socket given up goes.
// Before, every one stayed with the worker until the worker went.
void TestTransports::givenUpSocketsAreFreed()
{
    QFETCH(QString, giveUp);
    constexpr int Rounds = 4;

    // A register that takes connections and does with each what the row gives up for; for
    // connections not made in time, a listener whose queue is full.
    QTcpServer server;
    QList<QTcpSocket *> taken;
    std::unique_ptr<FullListener> full;
    quint16 port = 0;
    if (giveUp == QLatin1String("not made in time")) {
        full = std::make_unique<FullListener>();
        port = full->port();
        QVERIFY(port != 0);
    } else {
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        port = server.serverPort();
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                taken << socket;
                if (giveUp == QLatin1String("ended by the register")) {
                    socket->disconnectFromHost();
                } else if (giveUp == QLatin1String("flooded")) {
                    const QByteArray frame = FrWire::encodeFrame(0xF0, hex("a6025500"));
                    socket->write(frame.repeated(FrAnswerBacklog::MaxFrames + 1));
                }
            }
        });
    }
    FrPortSettings().setTcpPort(port);

    ProtocolTimings timings;
    timings.noAnswerMs = 200;
    auto *worker = madeWith<HostTcpWorker>(timings);
    // Nobody takes the frames: a flood overloads the link at once.
    worker->setBacklog(std::make_shared<FrAnswerBacklog>());
    Recorder recorder(worker);
    int overloads = 0;
    connect(worker, &FrHostWorker::overloaded, &recorder, [&overloads] { ++overloads; });
    WorkerHost host(worker);
    host.start();
    const auto sockets = [worker] {
        int count = 0;
        QMetaObject::invokeMethod(
                worker, [worker] { return int(worker->findChildren<QTcpSocket *>().size()); },
                Qt::BlockingQueuedConnection, &count);
        return count;
    };

    for (int round = 1; round <= Rounds; ++round) {
        if (giveUp == QLatin1String("not made in time")) {
            QTRY_COMPARE(recorder.events.filter(QStringLiteral("failed")).size(), round);
        } else if (giveUp == QLatin1String("ended by the register")) {
            QTRY_COMPARE(recorder.events.filter(QStringLiteral("failed")).size(), round);
        } else if (giveUp == QLatin1String("flooded")) {
            QTRY_COMPARE(overloads, round);
        } else {
            QTRY_COMPARE(recorder.events.filter(QStringLiteral("link up")).size(), round);
            if (giveUp == QLatin1String("stopped"))
                QMetaObject::invokeMethod(worker, "doStop", Qt::BlockingQueuedConnection);
        }
        QMetaObject::invokeMethod(worker, "doStart", Qt::QueuedConnection);
    }
    // The last round's socket, at most.
    QTRY_VERIFY2(sockets() <= 1, qPrintable(QString::number(sockets())));
    qDeleteAll(taken);
}

void TestTransports::hostileRegister_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<bool>("overloads");
    QTest::newRow("drips a frame that never ends") << int(HostilePeer::Drip) << false;
    QTest::newRow("floods garbage") << int(HostilePeer::Garbage) << false;
    QTest::newRow("floods result frames") << int(HostilePeer::FrameFlood) << true;
    QTest::newRow("stalls") << int(HostilePeer::Stall) << false;
}

// Whatever the register does, the controller's thread (the window's) goes on, what the
// link hands it stays bounded, and a stop returns.
void TestTransports::hostileRegister()
{
    QFETCH(int, behaviour);
    QFETCH(bool, overloads);
    HostilePeer peer(HostilePeer::Behaviour(behaviour), FrWire::encodeFrame(0xF0, hex("a6025500")));
    const quint16 port = peer.listen();
    QVERIFY(port != 0);
    FrPortSettings().setTcpPort(port);

    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);

    FrCommandsController controller;
    int overloaded = 0;
    connect(&controller, &FrCommandsController::linkFailed, this,
            [&overloaded](const LinkFailure &failure) {
                overloaded += failure.kind() == LinkFailure::Overloaded ? 1 : 0;
            });
    QVERIFY(controller.start());
    if (overloads) {
        // The link goes down at once, rather than the window's thread drowning in frames.
        QTRY_COMPARE(overloaded, 1);
        QTRY_VERIFY(!peer.isConnected());
        QTRY_VERIFY(!controller.isConnected());
    } else {
        QTRY_VERIFY(peer.isConnected());
        if (behaviour == HostilePeer::Drip)
            QTRY_VERIFY(peer.bytesSent() > 5);
        else if (behaviour == HostilePeer::Garbage)
            QTRY_VERIFY(peer.bytesSent() > 4 * HostTcpWorker::ReadBufferSize);
    }

    // The thread's own events keep coming while the register goes on.
    const int before = ticks;
    QTRY_VERIFY(ticks > before + 10);
    QCOMPARE(overloaded, overloads ? 1 : 0);

    QElapsedTimer clock;
    clock.start();
    controller.stop();
    // A hang guard, not a measurement.
    QVERIFY(clock.elapsed() < 2 * ProtocolTimings::current().linkStopWaitMs);
    QTRY_VERIFY(!peer.isConnected());
}

void TestTransports::registerOfAnotherAccountIsSentNothing_data()
{
    QTest::addColumn<bool>("startedAgain");
    QTest::newRow("frames queued before the link is up") << false;
    // A start while the last start's connection is still being made lets that connection
    // go; it is made all the same, and ends at once.
    QTest::newRow("frames queued for a connection a new start let go of") << true;
}

// A program of another account that listens on the register's port, while the service is
// down, gets not a byte of what was queued for the register (the connection password among
// it): what is queued waits for a connection the peer check let through, and goes to no
// other.
void TestTransports::registerOfAnotherAccountIsSentNothing()
{
    QFETCH(bool, startedAgain);
    if (::geteuid() != 0 || !::getpwnam("nobody"))
        QSKIP("Another account's listener needs root and an account nobody");
    ForeignListener listener("nobody", ForeignListener::Mode::Taking);
    QVERIFY(listener.port() != 0);
    FrPortSettings().setTcpPort(listener.port());

    auto *worker = new HostTcpWorker;
    Recorder recorder(worker);
    QString account;
    connect(worker, &FrHostWorker::linkFailed, this,
            [&account](const LinkFailure &failure) { account = failure.account(); });
    if (startedAgain) {
        // Queued before the worker's thread runs, which takes them right after its first
        // start, before that start's connection is made.
        sendTo(worker, 2, hex("c4"));
        QMetaObject::invokeMethod(worker, "doStart", Qt::QueuedConnection);
    }
    WorkerHost host(worker);
    host.start();
    // Queued before the link is up, as the controller does with what waited for it.
    if (!startedAgain)
        sendTo(worker, 2, hex("c4"));
    const QString refused = Recorder::failed(LinkFailure::ForeignAccount,
                                             QStringLiteral("localhost:%1").arg(listener.port()));
    QTRY_VERIFY(recorder.events.contains(refused));
    QCOMPARE(account, QStringLiteral("nobody"));
    sendTo(worker, 3, hex("c4"));
    host.stop();
    QVERIFY(!recorder.events.contains(QStringLiteral("link up")));
    QCOMPARE(recorder.events.filter(QStringLiteral("failed")), QStringList {refused});
    QCOMPARE(listener.bytesReceived(), 0);
}

void TestTransports::registerPeerCheck_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("ownsProfile");
    QTest::addColumn<LinkFailure::Kind>("failure");
    QTest::newRow("this account") << QString() << false << LinkFailure::None;
    QTest::newRow("another account") << "nobody" << false << LinkFailure::ForeignAccount;
    // It runs the service that works there.
    QTest::newRow("the owner of the profile folder") << "nobody" << true << LinkFailure::None;
}

void TestTransports::registerPeerCheck()
{
    QFETCH(QString, account);
    QFETCH(bool, ownsProfile);
    QFETCH(LinkFailure::Kind, failure);
    const passwd *other = account.isEmpty() ? nullptr : ::getpwnam(qPrintable(account));
    if (!account.isEmpty() && (::geteuid() != 0 || !other))
        QSKIP("Another account's listener needs root and an account nobody");
    EnvironmentOverride environment;
    QTemporaryDir profile(qEnvironmentVariable("ALLUSERSPROFILE")
                          + QStringLiteral("/profile-XXXXXX"));
    QVERIFY(profile.isValid());
    if (ownsProfile) {
        const QString folder = profile.filePath(QStringLiteral("TELVO"));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), other->pw_uid, other->pw_gid), 0);
        environment.set("ALLUSERSPROFILE", QFile::encodeName(profile.path()));
    }
    QTcpServer own;
    std::unique_ptr<ForeignListener> foreign;
    quint16 port = 0;
    if (other) {
        foreign = std::make_unique<ForeignListener>(qPrintable(account),
                                                    ForeignListener::Mode::Taking);
        port = foreign->port();
    } else {
        QVERIFY(own.listen(QHostAddress::LocalHost));
        port = own.serverPort();
    }
    QVERIFY(port != 0);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(10000));
    const LinkFailure found
            = RegisterPeerCheck::check(int(client.socketDescriptor()), QStringLiteral("here"));
    QCOMPARE(found.kind(), failure);
    QCOMPARE(found.account(), failure == LinkFailure::None ? QString() : account);
}

// Whose the other end is cannot be known: the password is not sent.
void TestTransports::endOfNoKnownAccountIsRefused()
{
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    const LinkFailure failure = RegisterPeerCheck::check(ends[0], QStringLiteral("localhost:1"));
    ::close(ends[0]);
    ::close(ends[1]);
    QCOMPARE(failure.kind(), LinkFailure::UnknownAccount);
}

bool TestTransports::startSocat(QProcess &socat, const QString &hostPort,
                                const QString &registerPort)
{
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + hostPort,
                                          QStringLiteral("pty,raw,echo=0,link=") + registerPort});
    if (!socat.waitForStarted(5000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        if (QFile::exists(hostPort) && QFile::exists(registerPort))
            return true;
        QTest::qWait(20);
    }
    return false;
}

void TestTransports::serialLink()
{
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString hostPort = dir.filePath(QStringLiteral("ttyHost"));
    const QString registerPort = dir.filePath(QStringLiteral("ttyRegister"));
    QProcess socat;
    QVERIFY(startSocat(socat, hostPort, registerPort));

    FrPortSettings().setPortName(hostPort);
    QSerialPort device(registerPort);
    QVERIFY(device.open(QIODevice::ReadWrite));

    auto *worker = new HostRs232Worker;
    Recorder recorder(worker);
    int openings = 0;
    connect(worker, &HostRs232Worker::portOpened, &recorder, [&openings] { ++openings; });
    WorkerHost host(worker);
    host.start();
    QTRY_COMPARE(openings, 1);

    // The link is up with the first valid frame after the opening, and only then.
    device.write(FrWire::encodeFrame(2, hex("00")));
    device.write(hex("fe010009c4f7"));
    device.write(FrWire::encodeFrame(0xF0, hex("a6025500")));
    QTRY_COMPARE(recorder.events,
                 (QStringList {QStringLiteral("link up"), QStringLiteral("frame 2 00"),
                               QStringLiteral("frame 240 a6025500")}));

    sendTo(worker, 7, hex("c10207000048"));
    const QByteArray frame = FrWire::encodeFrame(7, hex("c10207000048"));
    QCOMPARE(readUntil(device, frame.size()).toHex(), frame.toHex());

    host.stop();
    socat.terminate();
    socat.waitForFinished(5000);
}

void TestTransports::serialPortThatDoesNotOpen()
{
    QTemporaryDir dir;
    FrPortSettings().setPortName(dir.filePath(QStringLiteral("missing")));
    ProtocolTimings timings;
    timings.reopenIntervalMs = 100;
    auto *worker = madeWith<HostRs232Worker>(timings);
    Recorder recorder(worker);
    WorkerHost host(worker);
    host.start();
    // Each try says why, naming the port.
    const QString missing = Recorder::failed(LinkFailure::PortMissing, FrPortSettings().portName());
    QTRY_VERIFY(recorder.events.size() >= 4);
    QCOMPARE(recorder.events.mid(0, 4), (QStringList {QStringLiteral("link down"), missing,
                                                      QStringLiteral("link down"), missing}));
}

QTEST_GUILESS_MAIN(TestTransports)
#include "tst_transports.moc"
