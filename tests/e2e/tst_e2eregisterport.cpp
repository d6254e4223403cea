// The register's port under svcwarden, with the real kovar run from a queue: from kovar's
// first listen on, no other account can listen on its port, on either loopback address, also
// while kovar is killed and svcwarden starts it again, and a point-of-sale client that
// connects meanwhile is served once kovar is back.

#include "kovarprocess.h"
#include "kovarroad.h"
#include "registerclient.h"
#include "roadsale.h"

#include "libs/vorncore/registerframes.h"

#include "settings/frportsettings.h"

#include "vornframe/pvorn31.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// kovar's start under a sanitizer on a busy machine, its bus included.
constexpr int RoadWaitMs = 60000;

// Whether a socket of this process's account can listen on the address and port.
// Async-signal-safe.
bool listens(int family, quint16 port) noexcept
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    bool bound = false;
    if (family == AF_INET) {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    } else {
        sockaddr_in6 address = {};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_addr = in6addr_loopback;
        bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    const bool listening = bound && ::listen(fd, 1) == 0;
    ::close(fd);
    return listening;
}

// Another account (nobody, when the test runs as root) that tries, over and over until it is
// stopped, to listen on 127.0.0.1 and ::1 at a port, as a program that would stand in for
// the register would.
class PortProber
{
public:
    struct Outcome
    {
        long attempts = -1;
        long taken4 = 0;
        long taken6 = 0;
    };

    explicit PortProber(quint16 port)
    {
        const passwd *nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
        const uid_t uid = nobody ? nobody->pw_uid : ::geteuid();
        const gid_t gid = nobody ? nobody->pw_gid : ::getegid();
        int stop[2];
        int result[2];
        if (::pipe2(stop, O_CLOEXEC) != 0)
            return;
        if (::pipe2(result, O_CLOEXEC) != 0) {
            ::close(stop[0]);
            ::close(stop[1]);
            return;
        }
        m_child = ::fork();
        if (m_child == 0) {
            ::close(stop[1]);
            ::close(result[0]);
            if (nobody
                && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0
                    || ::setresuid(uid, uid, uid) != 0))
                ::_exit(2);
            Outcome outcome;
            outcome.attempts = 0;
            pollfd stopped = {stop[0], POLLIN, 0};
            const timespec pause = {0, 1000000};
            while (::poll(&stopped, 1, 0) == 0) {
                outcome.taken4 += listens(AF_INET, port) ? 1 : 0;
                outcome.taken6 += listens(AF_INET6, port) ? 1 : 0;
                ++outcome.attempts;
                ::nanosleep(&pause, nullptr);
            }
            const bool told = ::write(result[1], &outcome, sizeof outcome) == sizeof outcome;
            ::_exit(told ? 0 : 3);
        }
        ::close(stop[0]);
        ::close(result[1]);
        m_stop = stop[1];
        m_result = result[0];
    }
    ~PortProber() { stop(); }
    PortProber(const PortProber &) = delete;
    PortProber &operator=(const PortProber &) = delete;

    Outcome stop()
    {
        if (m_stop >= 0)
            ::close(m_stop);
        m_stop = -1;
        if (m_result >= 0) {
            if (::read(m_result, &m_outcome, sizeof m_outcome) != sizeof m_outcome)
                m_outcome = Outcome();
            ::close(m_result);
        }
        m_result = -1;
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
        m_child = -1;
        return m_outcome;
    }

private:
    pid_t m_child = -1;
    int m_stop = -1;
    int m_result = -1;
    Outcome m_outcome;
};

// svcwarden running the real kovar from a queue of this account, with kovar's profile,
// bus and instance id of the road; what both say is collected.
class WardenRun
{
public:
    bool start(const KovarRoad &road)
    {
        if (!m_dir.isValid())
            return false;
        const QString kovar = QDir(qEnvironmentVariable("KOVAR_BINARY_DIR"))
                                      .filePath(QStringLiteral("service/kovar"));
        const QJsonObject row {{QStringLiteral("name"), QStringLiteral("kovar.exe")},
                               {QStringLiteral("exePath"), kovar},
                               {QStringLiteral("workDir"), QJsonValue()},
                               {QStringLiteral("description"), QStringLiteral("Кесса")},
                               {QStringLiteral("params"), QJsonArray()}};
        QFile queue(queuePath());
        const QByteArray bytes
                = QJsonDocument(QJsonObject {{QStringLiteral("defaultExePath"), QJsonValue()},
                                             {QStringLiteral("services"), QJsonArray {row}}})
                          .toJson();
        if (!queue.open(QIODevice::WriteOnly) || queue.write(bytes) != bytes.size()
            || !queue.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            return false;
        queue.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ALLUSERSPROFILE"), road.profile());
        environment.insert(QStringLiteral("QTKIT_SYSTEM_CLOCK"), QStringLiteral("fake"));
        environment.insert(QStringLiteral("QTSOLUTIONS_INSTANCE_SUFFIX"),
                           KovarProcess::instanceSuffix());
        m_warden.setProcessEnvironment(environment);
        m_warden.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_warden, &QProcess::readyRead, &m_warden,
                         [this] { m_log += QString::fromLocal8Bit(m_warden.readAll()); });
        m_warden.start(QStringLiteral(SVCWARDEN_PROGRAM), {QStringLiteral("--queue"), queuePath()});
        return m_warden.waitForStarted();
    }
    ~WardenRun()
    {
        if (m_warden.state() == QProcess::NotRunning)
            return;
        m_warden.terminate();
        if (!m_warden.waitForFinished(RoadWaitMs)) {
            m_warden.kill();
            m_warden.waitForFinished();
        }
    }

    QString log() const { return m_log; }
    int count(const QString &text) const { return m_log.count(text); }
    // The process of kovar's last start, 0 before the first.
    pid_t kovarPid() const
    {
        const QRegularExpression started(QStringLiteral("kovar\\.exe runs as process (\\d+)"));
        pid_t pid = 0;
        for (auto match = started.globalMatch(m_log); match.hasNext();)
            pid = pid_t(match.next().captured(1).toInt());
        return pid;
    }

private:
    QString queuePath() const { return m_dir.filePath(QStringLiteral("services.q")); }

    QTemporaryDir m_dir;
    QProcess m_warden;
    QString m_log;
};

bool connects(const QHostAddress &address, quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(address, port);
    return probe.waitForConnected(1000);
}

bool hasIpv6Loopback()
{
    return listens(AF_INET6, 0);
}

} // namespace

class TestE2eRegisterPort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void portStaysTakenWhileKovarIsKilled();
};

void TestE2eRegisterPort::portStaysTakenWhileKovarIsKilled()
{
    KovarRoad road;
    QVERIFY2(road.startBus() && road.startServer() && road.publishSettings() && road.prepareKovar(),
             qPrintable(road.errorString()));
    const quint16 port = road.kovarPort();
    const bool ipv6 = hasIpv6Loopback();
    WardenRun warden;
    QVERIFY(warden.start(road));
    QVERIFY2(QTest::qWaitFor([&] { return connects(QHostAddress::LocalHost, port); }, RoadWaitMs),
             qPrintable(warden.log()));
    // kovar listens on both addresses and hands both sockets over at once.
    QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return warden.count(QStringLiteral("handed %1 listening sockets")
                                                     .arg(ipv6 ? 2 : 1))
                                == 1;
                     },
                     RoadWaitMs),
             qPrintable(warden.log()));
    if (ipv6)
        QVERIFY(connects(QHostAddress::LocalHostIPv6, port));

    PortProber prober(port);
    const pid_t killed = warden.kovarPid();
    QVERIFY(killed > 0);
    QCOMPARE(::kill(killed, SIGKILL), 0);
    QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return warden.count(QStringLiteral("kovar.exe ended by a signal")) == 1;
                     },
                     RoadWaitMs),
             qPrintable(warden.log()));

    // A point-of-sale program connects while no kovar runs; the register answers it once
    // kovar is back.
    QTcpSocket early;
    early.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY2(early.waitForConnected(RoadWaitMs), qPrintable(early.errorString()));
    PVorn31(&early).sendCommand(2, hex("C4"));
    FrameInbox inbox;
    QCOMPARE(inbox.expect(
                     2, [&] { return early.readAll(); }, RoadWaitMs),
             hex("A5"));
    QVERIFY(warden.kovarPid() != killed);
    QVERIFY2(warden.log().contains(QStringLiteral("(the socket kept by the services manager)")),
             qPrintable(warden.log()));

    // And sells on it.
    FrPortSettings().setTcpPort(port);
    FrPortSettings().setConnPassword(QString::fromLatin1(CASHIER_PASSWORD));
    RegisterClient client;
    QVERIFY(client.connect());
    const QString buyer = QStringLiteral("after-the-gap@example.com");
    sellOverTheRegister(client, buyer);
    QTRY_VERIFY_WITH_TIMEOUT(!registeredCheckOf(road.server, buyer).isEmpty(), RoadWaitMs);

    const PortProber::Outcome outcome = prober.stop();
    QVERIFY2(outcome.attempts > 0, "the prober did not run");
    QCOMPARE(outcome.taken4, 0L);
    QCOMPARE(outcome.taken6, 0L);
}

QTEST_GUILESS_MAIN(TestE2eRegisterPort)
#include "tst_e2eregisterport.moc"
