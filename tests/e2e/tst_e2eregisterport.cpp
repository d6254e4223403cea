// The register's port on an installation: systemd's socket unit, as svcwarden writes it
// (socketunit plays them), holds it from the start and passes it to svcwarden, which runs
// the real kovar from a queue with it. No other account can listen on the port, on either
// loopback address or on every address, while svcwarden is killed or stopped and started
// again, nor while the queue runs another operating mode, nor while the port changes hands
// from one unit to another in the order a person meets the steps, with the network option
// or without; a point-of-sale client that connects meanwhile waits and is served by the
// next kovar, and a sale goes through afterwards. kovar never listens on a port by itself.
// The same holds on a computer without IPv6 (kovar_e2e_registerport_noipv6), where the
// units hold 127.0.0.1, or every address of IPv4, alone.

#include "buspeer.h"
#include "kovarprocess.h"
#include "kovarroad.h"
#include "registerclient.h"
#include "roadsale.h"

#include "libs/vorncore/registerframes.h"
#include "support/portcheck.h"
#include "support/portprober.h"

#include "settings/frportsettings.h"

#include "vornframe/pvorn31.h"

#include "qtkit/listeningsocket.h"
#include "qtkit/registersocketunits.h"

#include "vorncore/frtypeandmodes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// kovar's start under a sanitizer on a busy machine, its bus included.
constexpr int RoadWaitMs = 60000;

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

QString unitOf(quint16 port, bool network)
{
    return qtkit::RegisterSocketUnits::name({port, network});
}

// systemd with the register's socket unit of the port, on the loopback addresses or on
// every address, and svcwarden running the real kovar from a queue of this account, with
// kovar's profile, bus and instance id of the road; what they all say is collected.
class Installation
{
public:
    bool start(const KovarRoad &road, quint16 port, bool network = false)
    {
        if (!m_dir.isValid() || !writeQueue(true))
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ALLUSERSPROFILE"), road.profile());
        environment.insert(QStringLiteral("QTSOLUTIONS_INSTANCE_SUFFIX"),
                           KovarProcess::instanceSuffix());
        m_unit.setProcessEnvironment(environment);
        m_unit.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_unit, &QProcess::readyRead, &m_unit,
                         [this] { m_log += QString::fromLocal8Bit(m_unit.readAll()); });
        m_unit.start(QStringLiteral(SOCKET_UNIT),
                     {QStringLiteral("--unit"), unitOf(port, network), QStringLiteral("--"),
                      QStringLiteral(SVCWARDEN_PROGRAM), QStringLiteral("--queue"), queuePath()});
        return m_unit.waitForStarted()
               && QTest::qWaitFor([this] { return said(QStringLiteral("listening")) == 1; },
                                  RoadWaitMs);
    }
    ~Installation()
    {
        m_unit.terminate();
        if (!m_unit.waitForFinished(RoadWaitMs)) {
            m_unit.kill();
            m_unit.waitForFinished();
        }
    }

    // The queue of kovar's operating mode, or of the other one, which does not run kovar.
    bool writeQueue(bool kovarsMode)
    {
        const QString kovar = QDir(qEnvironmentVariable("KOVAR_BINARY_DIR"))
                                      .filePath(QStringLiteral("service/kovar"));
        const QJsonObject row {{QStringLiteral("name"), QStringLiteral("kovar.exe")},
                               {QStringLiteral("exePath"), kovar},
                               {QStringLiteral("workDir"), QJsonValue()},
                               {QStringLiteral("description"), QStringLiteral("Кесса")},
                               {QStringLiteral("params"), QJsonArray()}};
        const QByteArray bytes
                = QJsonDocument(QJsonObject {{QStringLiteral("defaultExePath"), QJsonValue()},
                                             {QStringLiteral("services"),
                                              kovarsMode ? QJsonArray {row} : QJsonArray()}})
                          .toJson();
        QSaveFile queue(queuePath());
        return queue.open(QIODevice::WriteOnly) && queue.write(bytes) == bytes.size()
               && queue.setPermissions(QFile::ReadOwner | QFile::WriteOwner) && queue.commit();
    }

    int said(const QString &text) const { return m_log.count(text); }
    // Tells socketunit what systemctl would, and waits until it has done it.
    bool tell(const QString &line, const QString &done)
    {
        const int before = said(done);
        m_unit.write(line.toUtf8() + '\n');
        return QTest::qWaitFor([&] { return said(done) > before; }, RoadWaitMs);
    }
    // "systemctl restart svcwarden": once it is back, kovar too.
    bool restart()
    {
        const pid_t before = warden();
        m_unit.write("restart\n");
        return QTest::qWaitFor([&] { return warden() != before; }, RoadWaitMs);
    }
    // Waits until kovar has started serving the port that many times, on every loopback
    // address the computer has, or on every address, from the system's sockets.
    bool serves(quint16 port, int starts, bool network = false)
    {
        const QString line = QStringLiteral("Register clients served on %1 port %2 (held by the "
                                            "system)")
                                     .arg(network ? QStringLiteral("every address")
                                                  : QStringLiteral("127.0.0.1"))
                                     .arg(port);
        return QTest::qWaitFor([&] { return said(line) >= starts; }, RoadWaitMs);
    }
    QString log() const { return m_log; }
    // The process of the svcwarden started last, 0 before the first.
    pid_t warden() const
    {
        const QRegularExpression started(QStringLiteral("^started (\\d+)$"),
                                         QRegularExpression::MultilineOption);
        pid_t pid = 0;
        for (auto match = started.globalMatch(m_log); match.hasNext();)
            pid = pid_t(match.next().captured(1).toInt());
        return pid;
    }

private:
    QString queuePath() const { return m_dir.filePath(QStringLiteral("services.q")); }

    QTemporaryDir m_dir;
    QProcess m_unit;
    QString m_log;
};

// A point-of-sale client's first command, sent at once, whether or not a kovar serves.
class WaitingClient
{
public:
    explicit WaitingClient(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (m_socket.waitForConnected(RoadWaitMs))
            PVorn31(&m_socket).sendCommand(2, hex("C4"));
    }
    // The register's answer, once one came.
    QByteArray answer()
    {
        return m_inbox.expect(
                2, [this] { return m_socket.readAll(); }, RoadWaitMs);
    }

private:
    QTcpSocket m_socket;
    FrameInbox m_inbox;
};

// A point-of-sale client sells a check on the port; false when the server did not register
// it.
bool sellsOn(const KovarRoad &road, quint16 port, const QString &buyer)
{
    FrPortSettings().setTcpPort(port);
    FrPortSettings().setConnPassword(QString::fromLatin1(CASHIER_PASSWORD));
    RegisterClient client;
    if (!client.connect())
        return false;
    sellOverTheRegister(client, buyer);
    return QTest::qWaitFor([&] { return !registeredCheckOf(road.server, buyer).isEmpty(); },
                           RoadWaitMs);
}

} // namespace

class TestE2eRegisterPort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void portStaysHeldFromStartToEnd_data();
    void portStaysHeldFromStartToEnd();
    void portChangesHandsOnlyThroughTheSystem();
};

void TestE2eRegisterPort::portStaysHeldFromStartToEnd_data()
{
    QTest::addColumn<bool>("network");
    QTest::newRow("loopback addresses") << false;
    // The register's network option, with the unit of every address, which holds IPv4 and
    // IPv6 on one socket.
    QTest::newRow("every address") << true;
}

void TestE2eRegisterPort::portStaysHeldFromStartToEnd()
{
    QFETCH(bool, network);
    KovarRoad road;
    QVERIFY2(road.startBus() && road.startServer() && road.publishSettings() && road.prepareKovar(),
             qPrintable(road.errorString()));
    core::FrTypeAndModes table;
    QVERIFY(table.setValue(1, core::FrTypeAndModes::TcpFromNetwork, network ? 1 : 0)
            && table.save());
    const quint16 port = road.kovarPort();
    Installation installation;
    QVERIFY2(installation.start(road, port, network), qPrintable(installation.log()));
    PortProber prober(port);
    QVERIFY2(installation.serves(port, 1, network), qPrintable(installation.log()));

    // svcwarden killed, as a crash would end it, which systemd starts again, and stopped,
    // which a client that connects starts again; its kovar ends before or with it, and the
    // next one serves the client.
    int starts = 1;
    for (const int signal : {SIGKILL, SIGTERM}) {
        const pid_t warden = installation.warden();
        QVERIFY(warden > 0);
        QCOMPARE(::kill(warden, signal), 0);
        QVERIFY2(QTest::qWaitFor(
                         [&] {
                             return installation.warden() != warden
                                    || (signal == SIGTERM && ::kill(warden, 0) != 0);
                         },
                         RoadWaitMs),
                 qPrintable(installation.log()));
        WaitingClient client(port);
        QVERIFY2(QTest::qWaitFor([&] { return installation.warden() != warden; }, RoadWaitMs),
                 qPrintable(installation.log()));
        QVERIFY2(client.answer() == hex("A5"), qPrintable(installation.log()));
        QVERIFY2(installation.serves(port, ++starts, network), qPrintable(installation.log()));
        QCOMPARE(installation.said(QStringLiteral("The service is already running!")), 0);
    }

    // The other operating mode: the port stays held, and the client that comes meanwhile
    // is served once kovar's mode is back.
    QVERIFY(installation.writeQueue(false));
    QVERIFY(QTest::qWaitFor(
            [&] {
                return installation.said(
                        QStringLiteral("kovar.exe stopped: the queue no longer names it"));
            },
            RoadWaitMs));
    WaitingClient waiting(port);
    QVERIFY(installation.writeQueue(true));
    QVERIFY2(waiting.answer() == hex("A5"), qPrintable(installation.log()));

    QVERIFY(sellsOn(road, port, QStringLiteral("after-the-restarts@example.com")));
    const PortProber::Outcome outcome = prober.stop();
    QVERIFY2(outcome.attempts > 0, "the prober did not run");
    QCOMPARE(outcome.taken, 0L);
    QCOMPARE(installation.said(QStringLiteral("Register clients cannot be served")), 0);
}

// The port changed in the order a person meets the steps: the driver tab writes the new
// port and restarts svcwarden as it offers to, and only then the administrator starts the
// new port's unit and svcwarden again, stops the old port's unit and starts svcwarden once
// more. kovar serves the old port until the system holds the new one and says which unit
// the administrator starts; it never listens by itself, so that the unit starts. Another
// account's bind loop takes the old port at no step before its unit stops, nor the new one
// from its unit's start on; a client is answered and a sale goes through at each step.
void TestE2eRegisterPort::portChangesHandsOnlyThroughTheSystem()
{
    KovarRoad road;
    QVERIFY2(road.startBus() && road.startServer() && road.publishSettings() && road.prepareKovar(),
             qPrintable(road.errorString()));
    const quint16 oldPort = road.kovarPort();
    const quint16 newPort = freePort();
    Installation installation;
    QVERIFY2(installation.start(road, oldPort), qPrintable(installation.log()));
    PortProber oldProber(oldPort);
    QVERIFY2(installation.serves(oldPort, 1), qPrintable(installation.log()));

    // The driver tab: the port over the bus, then the restart it offers.
    BusPeer ventrix(QStringLiteral("ventrix"));
    QVERIFY(ventrix.start());
    QVERIFY(QTest::qWaitFor(
            [&] {
                return ventrix.request(QStringLiteral("setvornport"),
                                       {{QStringLiteral("port"), uint(newPort)}})
                               .params()
                               .value(QStringLiteral("port"))
                               .toUInt()
                       == newPort;
            },
            RoadWaitMs));
    QVERIFY(installation.restart());
    const QString waits
            = QStringLiteral("The system holds no socket of the register's port %1 on "
                             "%2, and the register never listens there by itself: it "
                             "serves what the system holds until the computer's "
                             "administrator runs: sudo systemctl enable --now "
                             "svcwarden-register@%1.socket && sudo systemctl restart "
                             "svcwarden")
                      .arg(newPort)
                      .arg(qtkit::ListeningSocket::hasIpv6() ? QStringLiteral("127.0.0.1, ::1")
                                                             : QStringLiteral("127.0.0.1"));
    QVERIFY2(QTest::qWaitFor([&] { return installation.said(waits) == 1; }, RoadWaitMs),
             qPrintable(installation.log()));
    QVERIFY2(installation.serves(oldPort, 2), qPrintable(installation.log()));
    QVERIFY(PortCheck::canListen(QHostAddress::LocalHost, newPort));
    QVERIFY(sellsOn(road, oldPort, QStringLiteral("before-the-unit@example.com")));

    // The administrator: the new port's unit starts, and svcwarden again.
    QVERIFY2(installation.tell(QStringLiteral("start %1").arg(unitOf(newPort, false)),
                               QStringLiteral("listening %1").arg(unitOf(newPort, false))),
             qPrintable(installation.log()));
    PortProber newProber(newPort);
    QVERIFY(installation.restart());
    WaitingClient waiting(newPort);
    QVERIFY2(waiting.answer() == hex("A5"), qPrintable(installation.log()));
    QVERIFY2(installation.serves(newPort, 1), qPrintable(installation.log()));
    QVERIFY(sellsOn(road, newPort, QStringLiteral("after-the-unit@example.com")));

    // The old port's unit stops; svcwarden holds the old port until it starts again.
    QVERIFY(installation.tell(QStringLiteral("stop %1").arg(unitOf(oldPort, false)),
                              QStringLiteral("stopped %1").arg(unitOf(oldPort, false))));
    QVERIFY(sellsOn(road, newPort, QStringLiteral("after-the-old-unit@example.com")));
    const PortProber::Outcome oldOutcome = oldProber.stop();
    QVERIFY(installation.restart());
    QVERIFY2(installation.serves(newPort, 2), qPrintable(installation.log()));
    QVERIFY(sellsOn(road, newPort, QStringLiteral("on-the-new-port@example.com")));

    const PortProber::Outcome newOutcome = newProber.stop();
    QVERIFY2(oldOutcome.attempts > 0 && newOutcome.attempts > 0, "a prober did not run");
    QCOMPARE(oldOutcome.taken, 0L);
    QCOMPARE(newOutcome.taken, 0L);
    QCOMPARE(installation.said(QStringLiteral("Register clients cannot be served")), 0);
    QCOMPARE(installation.said(QStringLiteral("The service is already running!")), 0);
}

QTEST_GUILESS_MAIN(TestE2eRegisterPort)
#include "tst_e2eregisterport.moc"
