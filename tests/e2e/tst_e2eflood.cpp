// Idle connections by the hundred on the register's port, as any account of the computer
// may make them, against kovar running under a limit of open files: those past kovar's
// bound of clients are closed at once with one log line, and kovar's own work (the
// check's file, the server, the bus) goes on. A client that came before the flood sells a
// check, and once the flood has gone a new client does too.

#include "kovarroad.h"
#include "registerclient.h"
#include "roadsale.h"

#include "support/receipttext.h"

#include "vorncore/hosttcpworker.h"

#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Well below what the service unit gives kovar, so that a flood of a few hundred passes
// it; kovar's own work and its bound of clients fit in it.
constexpr rlim_t KovarOpenFiles = 160;
// Fewer than the backlog of kovar's listening socket.
constexpr int FloodStep = 16;

// Connections that never say a word, each left as it is until the flood goes.
class IdleConnections
{
public:
    IdleConnections() = default;
    ~IdleConnections() { close(); }
    IdleConnections(const IdleConnections &) = delete;
    IdleConnections &operator=(const IdleConnections &) = delete;

    // False when a connection cannot even be begun, as when this process has no
    // descriptor left.
    bool open(quint16 port, int count)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return false;
            m_descriptors << fd;
            // A connection that waits in the backlog completes once kovar takes it.
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
                && errno != EINPROGRESS)
                return false;
        }
        return true;
    }

    // How many of them the other end has closed.
    int closedByPeer() const
    {
        int closed = 0;
        for (int fd : m_descriptors) {
            char byte;
            const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                ++closed;
        }
        return closed;
    }

    int size() const { return m_descriptors.size(); }

    void close()
    {
        for (int fd : qAsConst(m_descriptors))
            ::close(fd);
        m_descriptors.clear();
    }

private:
    QList<int> m_descriptors;
};

} // namespace

class TestE2eFlood : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void saleGoesThroughAFlood();

private:
    void sellAndFollow(RegisterClient &client, const QString &buyer);

    KovarRoad m_road;
};

void TestE2eFlood::initTestCase()
{
    rlimit own {};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &own) == 0);
    if (own.rlim_cur < 2 * KovarOpenFiles) {
        own.rlim_cur = qMin<rlim_t>(own.rlim_max, 2 * KovarOpenFiles);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &own) == 0);
        if (own.rlim_cur < 2 * KovarOpenFiles)
            QSKIP("This process may not open enough files for the flood");
    }
    QVERIFY2(m_road.startForVentrix(), qPrintable(m_road.errorString()));

    rlimit limit {};
    QVERIFY(::prlimit(pid_t(m_road.kovarPid()), RLIMIT_NOFILE, nullptr, &limit) == 0);
    limit.rlim_cur = KovarOpenFiles;
    QVERIFY2(::prlimit(pid_t(m_road.kovarPid()), RLIMIT_NOFILE, &limit, nullptr) == 0,
             qPrintable(qt_error_string(errno)));
}

void TestE2eFlood::cleanupTestCase()
{
    QVERIFY2(m_road.stopKovar(), qPrintable(m_road.kovarLog()));
}

void TestE2eFlood::saleGoesThroughAFlood()
{
    const int maxClients = core::HostTcpWorker::MaxClients;
    // The clients kovar serves, as its log tells them.
    const auto served = [this] {
        const QString log = m_road.kovarLog();
        return log.count(QStringLiteral("Register client connected"))
               - log.count(QStringLiteral("Register client disconnected"));
    };
    RegisterClient before;
    QVERIFY(before.connect());
    QVERIFY2(QTest::qWaitFor([&] { return served() == 1; }, 60000),
             qPrintable(m_road.kovarLog().right(4000)));

    // In steps that the listening socket's backlog takes whole: connections past it would
    // never reach kovar, the computer drops them.
    IdleConnections flood;
    while (flood.size() < int(KovarOpenFiles) + 2 * maxClients) {
        QVERIFY(flood.open(m_road.kovarPort(), FloodStep));
        const auto reached = [&] { return served() - 1 + flood.closedByPeer(); };
        QVERIFY2(QTest::qWaitFor([&] { return reached() == flood.size(); }, 60000),
                 qPrintable(QStringLiteral("%1 of %2 connections reached kovar\n%3")
                                    .arg(reached())
                                    .arg(flood.size())
                                    .arg(m_road.kovarLog().right(4000))));
    }
    // kovar keeps the client of before and fills its other places from the flood.
    QCOMPARE(served(), maxClients);

    sellAndFollow(before, QStringLiteral("before-the-flood@example.com"));
    if (QTest::currentTestFailed())
        return;

    flood.close();
    // kovar has let go of the flood's clients before the next client comes.
    QVERIFY2(QTest::qWaitFor([&] { return served() == 1; }, 60000),
             qPrintable(m_road.kovarLog().right(4000)));
    RegisterClient after;
    QVERIFY(after.connect());
    sellAndFollow(after, QStringLiteral("after-the-flood@example.com"));

    const QString log = m_road.kovarLog();
    QCOMPARE(log.count(QStringLiteral("closed at once")), 1);
    QVERIFY2(!log.contains(QStringLiteral("Too many open files")), qPrintable(log.right(4000)));
}

void TestE2eFlood::sellAndFollow(RegisterClient &client, const QString &buyer)
{
    sellOverTheRegister(client, buyer);
    if (QTest::currentTestFailed())
        return;
    // A receipt is printed once the server has registered its check.
    QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QList<frprint::TextPrinterDocument> printed
                                 = m_road.printService->documents();
                         return !printed.isEmpty()
                                && receiptText(printed.constLast()).contains(buyer);
                     },
                     30000),
             qPrintable(m_road.kovarLog().right(4000)));
}

QTEST_GUILESS_MAIN(TestE2eFlood)
#include "tst_e2eflood.moc"
