// The register's port on an installation: systemd's socket unit (socketunit plays it) holds
// it from the start and passes it to svcwarden, which runs the real kovar from a queue with
// it. No other account can listen on the port, on either loopback address or on every
// address, while svcwarden is killed or stopped and started again, nor while the queue runs
// another operating mode; a point-of-sale client that connects meanwhile waits and is
// served by the next kovar, and a sale goes through afterwards.

#include "kovarprocess.h"
#include "kovarroad.h"
#include "registerclient.h"
#include "roadsale.h"

#include "libs/vorncore/registerframes.h"
#include "support/portcheck.h"
#include "support/portprober.h"

#include "settings/frportsettings.h"

#include "vornframe/pvorn31.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// kovar's start under a sanitizer on a busy machine, its bus included.
constexpr int RoadWaitMs = 60000;

// systemd with the register's socket unit and svcwarden running the real kovar from a
// queue of this account, with kovar's profile, bus and instance id of the road; what they
// all say is collected.
class Installation
{
public:
    bool start(const KovarRoad &road, quint16 port, bool ipv6)
    {
        if (!m_dir.isValid() || !writeQueue(true))
            return false;
        QStringList arguments {QStringLiteral("--name"), QStringLiteral("kovar"),
                               QStringLiteral("--listen"),
                               QStringLiteral("127.0.0.1:%1").arg(port)};
        if (ipv6)
            arguments << QStringLiteral("--listen") << QStringLiteral("[::1]:%1").arg(port);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ALLUSERSPROFILE"), road.profile());
        environment.insert(QStringLiteral("QTSOLUTIONS_INSTANCE_SUFFIX"),
                           KovarProcess::instanceSuffix());
        m_unit.setProcessEnvironment(environment);
        m_unit.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_unit, &QProcess::readyRead, &m_unit,
                         [this] { m_log += QString::fromLocal8Bit(m_unit.readAll()); });
        m_unit.start(QStringLiteral(SOCKET_UNIT),
                     arguments << QStringLiteral("--") << QStringLiteral(SVCWARDEN_PROGRAM)
                               << QStringLiteral("--queue") << queuePath());
        return m_unit.waitForStarted()
               && QTest::qWaitFor([this] { return said("listening") == 1; }, RoadWaitMs);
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

    int said(const char *text) const { return m_log.count(QLatin1String(text)); }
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

} // namespace

class TestE2eRegisterPort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void portStaysHeldFromStartToEnd();
};

void TestE2eRegisterPort::portStaysHeldFromStartToEnd()
{
    KovarRoad road;
    QVERIFY2(road.startBus() && road.startServer() && road.publishSettings() && road.prepareKovar(),
             qPrintable(road.errorString()));
    const quint16 port = road.kovarPort();
    Installation installation;
    QVERIFY2(installation.start(road, port, PortCheck::hasIpv6Loopback()),
             qPrintable(installation.log()));
    PortProber prober(port);
    const auto kovarServes = [&](int starts) {
        return QTest::qWaitFor(
                [&] {
                    return installation.said("(the socket kept by the services manager)")
                           >= starts * (PortCheck::hasIpv6Loopback() ? 2 : 1);
                },
                RoadWaitMs);
    };
    QVERIFY2(kovarServes(1), qPrintable(installation.log()));

    // svcwarden killed, as a crash would end it, and stopped as systemd restarts it; its
    // kovar ends with it, and the next one serves the client that came between.
    int starts = 1;
    for (const int signal : {SIGKILL, SIGTERM}) {
        const pid_t warden = installation.warden();
        QVERIFY(warden > 0);
        QCOMPARE(::kill(warden, signal), 0);
        // Started again once it has ended: its kovar has ended before or with it.
        QVERIFY2(QTest::qWaitFor([&] { return installation.warden() != warden; }, RoadWaitMs),
                 qPrintable(installation.log()));
        WaitingClient client(port);
        QVERIFY2(client.answer() == hex("A5"), qPrintable(installation.log()));
        QVERIFY2(kovarServes(++starts), qPrintable(installation.log()));
        QCOMPARE(installation.said("The service is already running!"), 0);
    }

    // The other operating mode: the port stays held, and the client that comes meanwhile
    // is served once kovar's mode is back.
    QVERIFY(installation.writeQueue(false));
    QVERIFY(QTest::qWaitFor(
            [&] { return installation.said("kovar.exe stopped: the queue no longer names it"); },
            RoadWaitMs));
    WaitingClient waiting(port);
    QVERIFY(installation.writeQueue(true));
    QVERIFY2(waiting.answer() == hex("A5"), qPrintable(installation.log()));

    FrPortSettings().setTcpPort(port);
    FrPortSettings().setConnPassword(QString::fromLatin1(CASHIER_PASSWORD));
    RegisterClient client;
    QVERIFY(client.connect());
    const QString buyer = QStringLiteral("after-the-restarts@example.com");
    sellOverTheRegister(client, buyer);
    QTRY_VERIFY_WITH_TIMEOUT(!registeredCheckOf(road.server, buyer).isEmpty(), RoadWaitMs);

    const PortProber::Outcome outcome = prober.stop();
    QVERIFY2(outcome.attempts > 0, "the prober did not run");
    QCOMPARE(outcome.taken, 0L);
}

QTEST_GUILESS_MAIN(TestE2eRegisterPort)
#include "tst_e2eregisterport.moc"
