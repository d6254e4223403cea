// Who holds the other end of a connection, and who listens on a port, as the kernel tells
// it: whatever device or loopback address a socket is bound to, and also while a
// connection still waits in its listener's queue.

#include "support/foreignlistener.h"

#include "qtkit/filedescriptor.h"
#include "qtkit/socketowner.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

using qtkit::SocketOwner;

Q_DECLARE_METATYPE(QHostAddress)
Q_DECLARE_METATYPE(ForeignListener::Mode)

namespace {

const int WaitMs = 10000;

struct SocketAddress
{
    SocketAddress(const QHostAddress &address, quint16 port)
    {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            auto &in = reinterpret_cast<sockaddr_in &>(storage);
            in.sin_family = AF_INET;
            in.sin_port = htons(port);
            in.sin_addr.s_addr = htonl(address.toIPv4Address());
            size = sizeof in;
        } else {
            auto &in6 = reinterpret_cast<sockaddr_in6 &>(storage);
            in6.sin6_family = AF_INET6;
            in6.sin6_port = htons(port);
            const Q_IPV6ADDR bytes = address.toIPv6Address();
            std::memcpy(&in6.sin6_addr, &bytes, sizeof bytes);
            size = sizeof in6;
        }
    }
    const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&storage); }

    sockaddr_storage storage = {};
    socklen_t size = 0;
};

// A TCP socket of the address's family, bound to the loopback device when asked (which any
// account may do) and to the address with the port given (0: of the kernel's choice).
qtkit::FileDescriptor boundSocket(const QHostAddress &address, bool toLoopbackDevice,
                                  quint16 port = 0)
{
    const SocketAddress bound(address, port);
    qtkit::FileDescriptor fd(::socket(bound.get()->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    static const char device[] = "lo";
    if (!fd.isOpen()
        || (toLoopbackDevice
            && ::setsockopt(fd.fd(), SOL_SOCKET, SO_BINDTODEVICE, device, sizeof device) != 0)
        || ::bind(fd.fd(), bound.get(), bound.size) != 0)
        return qtkit::FileDescriptor();
    return fd;
}

// The port a socket is bound to.
quint16 portOf(int fd)
{
    sockaddr_storage storage = {};
    socklen_t size = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &size) != 0)
        return 0;
    return ntohs(storage.ss_family == AF_INET
                         ? reinterpret_cast<const sockaddr_in &>(storage).sin_port
                         : reinterpret_cast<const sockaddr_in6 &>(storage).sin6_port);
}

const passwd *otherAccount()
{
    return ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
}

} // namespace

class TestSocketOwner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void peerIsTheConnectingSocketsOwner_data();
    void peerIsTheConnectingSocketsOwner();
    void listenerIsFoundWhereverItListens_data();
    void listenerIsFoundWhereverItListens();
    void anotherAccountsListenerIsNamed_data();
    void anotherAccountsListenerIsNamed();
};

void TestSocketOwner::peerIsTheConnectingSocketsOwner_data()
{
    QTest::addColumn<QHostAddress>("listening");
    QTest::addColumn<QHostAddress>("from");
    QTest::addColumn<bool>("toLoopbackDevice");
    const QHostAddress v4(QHostAddress::LocalHost);
    const QHostAddress v6(QHostAddress::LocalHostIPv6);
    QTest::newRow("IPv4") << v4 << v4 << false;
    QTest::newRow("IPv6") << v6 << v6 << false;
    // A server on every address sees an IPv4 client as ::ffff:127.0.0.1.
    QTest::newRow("IPv4 to a server on every address")
            << QHostAddress(QHostAddress::Any) << v4 << false;
    QTest::newRow("IPv4 bound to the loopback device") << v4 << v4 << true;
    QTest::newRow("IPv4 bound to the loopback device from an address of its own")
            << v4 << QHostAddress(QStringLiteral("127.0.0.9")) << true;
    QTest::newRow("IPv6 bound to the loopback device") << v6 << v6 << true;
}

// Each end of the connection is this account's, and so is found from the other.
void TestSocketOwner::peerIsTheConnectingSocketsOwner()
{
    QFETCH(QHostAddress, listening);
    QFETCH(QHostAddress, from);
    QFETCH(bool, toLoopbackDevice);
    QTcpServer server;
    if (!server.listen(listening))
        QSKIP("This computer cannot listen there");
    const qtkit::FileDescriptor client = boundSocket(from, toLoopbackDevice);
    QVERIFY(client.isOpen());
    const SocketAddress to(listening == QHostAddress::Any ? QHostAddress(QHostAddress::LocalHost)
                                                          : listening,
                           server.serverPort());
    QCOMPARE(::connect(client.fd(), to.get(), to.size), 0);
    QVERIFY(server.waitForNewConnection(WaitMs));
    QTcpSocket *served = server.nextPendingConnection();
    QVERIFY(served);

    const SocketOwner::Peer clientEnd = SocketOwner::peerOf(int(served->socketDescriptor()));
    QVERIFY(clientEnd.local);
    QCOMPARE(clientEnd.owner, std::optional<uid_t>(::geteuid()));
    const SocketOwner::Peer serverEnd = SocketOwner::peerOf(client.fd());
    QVERIFY(serverEnd.local);
    QCOMPARE(serverEnd.owner, std::optional<uid_t>(::geteuid()));
}

void TestSocketOwner::listenerIsFoundWhereverItListens_data()
{
    QTest::addColumn<QHostAddress>("listening");
    QTest::addColumn<bool>("toLoopbackDevice");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");
    const QHostAddress v4(QHostAddress::LocalHost);
    const QHostAddress any(QHostAddress::Any);
    QTest::newRow("loopback") << v4 << false << "127.0.0.1" << true;
    QTest::newRow("IPv6 loopback")
            << QHostAddress(QHostAddress::LocalHostIPv6) << false << "::1" << true;
    QTest::newRow("every address, asked for loopback") << any << false << "127.0.0.1" << true;
    QTest::newRow("every address, asked for every address") << any << false << "0.0.0.0" << true;
    QTest::newRow("bound to the loopback device") << v4 << true << "127.0.0.1" << true;
    QTest::newRow("another loopback address") << v4 << false << "127.0.0.9" << false;
    QTest::newRow("not an address") << v4 << false << "localhost" << false;
}

void TestSocketOwner::listenerIsFoundWhereverItListens()
{
    QFETCH(QHostAddress, listening);
    QFETCH(bool, toLoopbackDevice);
    QFETCH(QString, asked);
    QFETCH(bool, found);
    const qtkit::FileDescriptor listener = boundSocket(listening, toLoopbackDevice);
    if (!listener.isOpen())
        QSKIP("This computer cannot listen there");
    QCOMPARE(::listen(listener.fd(), 1), 0);
    const quint16 port = portOf(listener.fd());
    QCOMPARE(SocketOwner::listenerOf(asked, port),
             found ? std::optional<uid_t>(::geteuid()) : std::nullopt);
}

void TestSocketOwner::anotherAccountsListenerIsNamed_data()
{
    QTest::addColumn<ForeignListener::Mode>("mode");
    QTest::newRow("connection taken") << ForeignListener::Mode::Taking;
    // Some kernels tell root for a connection that no program has taken yet, and every
    // kernel for one that is still half open in the queue.
    QTest::newRow("connection left in the queue") << ForeignListener::Mode::Leaving;
    QTest::newRow("connection half open in the queue until it is sent something")
            << ForeignListener::Mode::Deferring;
}

// The account that will read what is sent on a connection is named, also before it has
// taken the connection.
void TestSocketOwner::anotherAccountsListenerIsNamed()
{
    QFETCH(ForeignListener::Mode, mode);
    const passwd *other = otherAccount();
    if (!other)
        QSKIP("Another account's listener needs root and an account nobody");
    const uid_t nobody = other->pw_uid;
    ForeignListener listener("nobody", mode);
    QVERIFY(listener.port() != 0);
    QCOMPARE(SocketOwner::listenerOf(QStringLiteral("127.0.0.1"), listener.port()),
             std::optional<uid_t>(nobody));

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.port());
    QVERIFY(client.waitForConnected(WaitMs));
    const SocketOwner::Peer peer = SocketOwner::peerOf(int(client.socketDescriptor()));
    QVERIFY(peer.local);
    QCOMPARE(peer.owner, std::optional<uid_t>(nobody));
}

QTEST_GUILESS_MAIN(TestSocketOwner)
#include "tst_socketowner.moc"
