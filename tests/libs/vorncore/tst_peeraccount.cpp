// Whose share of the client places a real connection takes when the kernel names no account
// for its other end: the clients of other computers share one, whatever addresses they come
// from, and so do this computer's clients of no known account.

#include "vorncore/peeraccount.h"

#include "qtkit/filedescriptor.h"

#include <QtTest>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using core::PeerAccount;

namespace {

sockaddr_in addressOf(const QByteArray &text, quint16 port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, text.constData(), &address.sin_addr);
    return address;
}

// Connections made in a network namespace of their own, from each client address to a
// listener at the server address. Their accepted ends, looked at from this process's
// namespace, have other ends that the kernel here does not show: as a client of another
// computer has, or one of this computer that the kernel cannot name.
class ConnectionsElsewhere
{
public:
    ConnectionsElsewhere(const QByteArray &server, const QList<QByteArray> &clients)
    {
        // A thread's network namespace is its own: the process keeps the computer's.
        std::thread maker([&] { make(server, clients); });
        maker.join();
    }

    QString error() const { return m_error; }
    const std::vector<qtkit::FileDescriptor> &accepted() const { return m_accepted; }

private:
    void make(const QByteArray &server, const QList<QByteArray> &clients)
    {
        if (::unshare(CLONE_NEWNET) != 0)
            return fail("a network namespace of its own");
        const qtkit::FileDescriptor control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        ifreq loopback = {};
        std::strcpy(loopback.ifr_name, "lo");
        if (!control.isOpen() || ::ioctl(control.fd(), SIOCGIFFLAGS, &loopback) != 0)
            return fail("the loopback device");
        loopback.ifr_flags |= IFF_UP;
        if (::ioctl(control.fd(), SIOCSIFFLAGS, &loopback) != 0)
            return fail("the loopback device up");
        // Addresses outside 127/8 are given to the loopback device, one label each.
        int label = 0;
        for (const QByteArray &address : QList<QByteArray> {server} + clients) {
            if (address.startsWith("127."))
                continue;
            ifreq added = {};
            std::snprintf(added.ifr_name, sizeof added.ifr_name, "lo:%d", ++label);
            const sockaddr_in bound = addressOf(address, 0);
            std::memcpy(&added.ifr_addr, &bound, sizeof bound);
            if (::ioctl(control.fd(), SIOCSIFADDR, &added) != 0)
                return fail("the address " + address);
        }
        m_listener = qtkit::FileDescriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in listening = addressOf(server, 0);
        socklen_t size = sizeof listening;
        if (!m_listener.isOpen()
            || ::bind(m_listener.fd(), reinterpret_cast<sockaddr *>(&listening), size) != 0
            || ::listen(m_listener.fd(), clients.size()) != 0
            || ::getsockname(m_listener.fd(), reinterpret_cast<sockaddr *>(&listening), &size) != 0)
            return fail("a listener at " + server);
        for (const QByteArray &client : clients) {
            qtkit::FileDescriptor end(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            const sockaddr_in from = addressOf(client, 0);
            if (!end.isOpen()
                || ::bind(end.fd(), reinterpret_cast<const sockaddr *>(&from), sizeof from) != 0
                || ::connect(end.fd(), reinterpret_cast<const sockaddr *>(&listening), size) != 0)
                return fail("a connection from " + client);
            qtkit::FileDescriptor taken(::accept4(m_listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!taken.isOpen())
                return fail("the connection from " + client + " taken");
            m_clients.push_back(std::move(end));
            m_accepted.push_back(std::move(taken));
        }
    }

    void fail(const QByteArray &what)
    {
        m_error = QStringLiteral("no %1: %2")
                          .arg(QString::fromLatin1(what),
                               QString::fromLocal8Bit(std::strerror(errno)));
    }

    QString m_error;
    qtkit::FileDescriptor m_listener;
    std::vector<qtkit::FileDescriptor> m_clients;
    std::vector<qtkit::FileDescriptor> m_accepted;
};

} // namespace

class TestPeerAccount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unnamedPeersShareOneKey_data();
    void unnamedPeersShareOneKey();
};

void TestPeerAccount::unnamedPeersShareOneKey_data()
{
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QList<QByteArray>>("clients");
    QTest::addColumn<QString>("key");

    // Addresses of a network for examples, which no computer has.
    QTest::newRow("clients of another computer, from addresses of their own")
            << QByteArray("198.51.100.1")
            << QList<QByteArray> {"198.51.100.2", "198.51.100.3", "198.51.100.4"}
            << PeerAccount::Remote;
    QTest::newRow("clients of this computer of no known account, from loopback addresses")
            << QByteArray("127.0.0.1") << QList<QByteArray> {"127.0.0.2", "127.0.0.3", "127.0.0.4"}
            << PeerAccount::UnknownLocal;
}

void TestPeerAccount::unnamedPeersShareOneKey()
{
    QFETCH(QByteArray, server);
    QFETCH(QList<QByteArray>, clients);
    QFETCH(QString, key);
    if (::geteuid() != 0)
        QSKIP("Clients the kernel shows to no account here come from a network namespace of "
              "their own, which needs root");
    const ConnectionsElsewhere connections(server, clients);
    QVERIFY2(connections.error().isEmpty(), qPrintable(connections.error()));

    QStringList keys;
    for (const qtkit::FileDescriptor &accepted : connections.accepted())
        keys << PeerAccount::of(accepted.fd());
    QCOMPARE(keys, QStringList() << key << key << key);
}

QTEST_GUILESS_MAIN(TestPeerAccount)
#include "tst_peeraccount.moc"
