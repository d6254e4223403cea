// The listening sockets a program is passed as systemd passes them and hands back to its
// services manager: only a process that LISTEN_PID names takes them, and a loopback address
// is listened on before the computer has it. Each case runs in a child process, which
// takes what it was passed once, as a program does at its start.

#include "support/environmentoverride.h"

#include "qtkit/keptlisteners.h"
#include "qtkit/listeningsocket.h"
#include "qtkit/socketactivation.h"

#include <QtTest>

#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using qtkit::KeptListeners;
using qtkit::ListeningSocket;
using qtkit::SocketActivation;

namespace {

// What a child tells its parent.
struct Report
{
    int taken = -1;
    quint16 port = 0;
    bool handedBack = false;
    bool variablesLeft = true;
    bool connected = false;
    // The name of the first socket taken.
    char name[32] = {};
};

// Runs the case in a child process and returns what it reported; taken stays -1 when the
// child did not report.
template<typename Case>
Report inChild(Case run)
{
    Report report;
    int told[2];
    if (::pipe2(told, O_CLOEXEC) != 0)
        return report;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(told[0]);
        const Report found = run();
        ::_exit(::write(told[1], &found, sizeof found) == sizeof found ? 0 : 1);
    }
    ::close(told[1]);
    if (child < 0 || ::read(told[0], &report, sizeof report) != sizeof report)
        report = Report();
    ::close(told[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return report;
}

// Brings the loopback device of the process's network namespace up.
bool loopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request = {};
    std::strcpy(request.ifr_name, "lo");
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0
                    && (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    if (fd >= 0)
        ::close(fd);
    return up;
}

} // namespace

class TestListeners : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passedSocketsAreTakenByTheProcessNamedOnly_data();
    void passedSocketsAreTakenByTheProcessNamedOnly();
    void passedSocketsAreCountedAndNamedAsPassed_data();
    void passedSocketsAreCountedAndNamedAsPassed();
    void ipv6LoopbackIsListenedOnBeforeItIsThere();
};

void TestListeners::passedSocketsAreTakenByTheProcessNamedOnly_data()
{
    QTest::addColumn<QString>("named");
    QTest::addColumn<int>("taken");
    QTest::newRow("this process") << "self" << 1;
    // Whatever started the process handed it its own variables, and left descriptors open
    // where the sockets would be: they are not the sockets the variables tell of.
    QTest::newRow("the process that started it") << "parent" << 0;
    QTest::newRow("no process") << "" << 0;
    QTest::newRow("not a process id") << "3x" << 0;
}

void TestListeners::passedSocketsAreTakenByTheProcessNamedOnly()
{
    QFETCH(QString, named);
    QFETCH(int, taken);
    const int listener = ListeningSocket::open(QHostAddress(QHostAddress::LocalHost), 0);
    QVERIFY(listener >= 0);
    const quint16 port = ListeningSocket::placeOf(listener)->port;
    int ends[2];
    QVERIFY(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0);
    const QByteArray pid = named == QLatin1String("self")     ? QByteArray()
                           : named == QLatin1String("parent") ? QByteArray::number(::getpid())
                                                              : named.toLatin1();
    const bool self = named == QLatin1String("self");

    const Report report = inChild([&] {
        const int first = SocketActivation::FirstDescriptor;
        ::dup2(listener, first);
        ::dup2(ends[1], first + 1);
        EnvironmentOverride environment;
        environment.set(SocketActivation::PidVariable, self ? QByteArray::number(::getpid()) : pid);
        environment.set(SocketActivation::CountVariable, "1");
        environment.set(SocketActivation::HandOverVariable, QByteArray::number(first + 1));
        Report found;
        std::vector<int> sockets;
        for (const KeptListeners::Socket &socket : KeptListeners::take())
            sockets.push_back(socket.descriptor);
        found.taken = int(sockets.size());
        if (!sockets.empty())
            found.port = ListeningSocket::placeOf(sockets.front())->port;
        found.handedBack = KeptListeners::keep(sockets);
        found.variablesLeft = qEnvironmentVariableIsSet(SocketActivation::PidVariable)
                              || qEnvironmentVariableIsSet(SocketActivation::CountVariable)
                              || qEnvironmentVariableIsSet(SocketActivation::HandOverVariable);
        return found;
    });
    ::close(listener);
    ::close(ends[0]);
    ::close(ends[1]);

    QCOMPARE(report.taken, taken);
    QCOMPARE(report.port, taken > 0 ? port : quint16(0));
    QCOMPARE(report.handedBack, taken > 0);
    QVERIFY(!report.variablesLeft);
}

void TestListeners::passedSocketsAreCountedAndNamedAsPassed_data()
{
    QTest::addColumn<QByteArray>("count");
    // Null: the variable is not set.
    QTest::addColumn<QByteArray>("names");
    QTest::addColumn<int>("taken");
    QTest::addColumn<QString>("name");

    QTest::newRow("named") << QByteArray("1") << QByteArray("kovar") << 1 << "kovar";
    // As systemd has it: a socket without a name is "unknown", never "".
    QTest::newRow("no names") << QByteArray("1") << QByteArray() << 1 << "unknown";
    QTest::newRow("an empty name") << QByteArray("1") << QByteArray("") << 1 << "unknown";
    QTest::newRow("fewer names than sockets")
            << QByteArray("2") << QByteArray("kovar") << 2 << "unknown";
    // A count no process can have open is no count: nothing of it is taken, not even the
    // socket that is there.
    QTest::newRow("more than the process may open")
            << QByteArray::number(qint64(::sysconf(_SC_OPEN_MAX))) << QByteArray("kovar") << 0
            << "";
}

void TestListeners::passedSocketsAreCountedAndNamedAsPassed()
{
    QFETCH(QByteArray, count);
    QFETCH(QByteArray, names);
    QFETCH(int, taken);
    QFETCH(QString, name);
    const int listener = ListeningSocket::open(QHostAddress(QHostAddress::LocalHost), 0);
    QVERIFY(listener >= 0);

    const Report report = inChild([&] {
        ::dup2(listener, SocketActivation::FirstDescriptor);
        ::dup2(listener, SocketActivation::FirstDescriptor + 1);
        EnvironmentOverride environment;
        environment.set(SocketActivation::PidVariable, QByteArray::number(::getpid()));
        environment.set(SocketActivation::CountVariable, count);
        environment.set(SocketActivation::NamesVariable, names);
        const SocketActivation::Passed passed = SocketActivation::adopt();
        Report found;
        found.taken = int(passed.descriptors.size());
        if (!passed.names.isEmpty())
            std::strncpy(found.name, passed.names.first().toLatin1().constData(),
                         sizeof found.name - 1);
        return found;
    });
    ::close(listener);

    QCOMPARE(report.taken, taken);
    QCOMPARE(QString::fromLatin1(report.name), name);
}

// In a network namespace of its own the loopback device is down and has no address until
// it comes up, as IPv6 may come later on a computer: the socket is there before, so that
// nobody else takes the port there, and a client reaches it once ::1 is there.
void TestListeners::ipv6LoopbackIsListenedOnBeforeItIsThere()
{
    if (::geteuid() != 0)
        QSKIP("A network namespace of its own takes root");
    const Report report = inChild([&] {
        Report found;
        if (::unshare(CLONE_NEWNET) != 0)
            return found;
        found.taken = 0;
        // The namespace is the child's alone: any port will do.
        const int fd = ListeningSocket::open(QHostAddress(QHostAddress::LocalHostIPv6), 3333);
        if (fd < 0 || !loopbackUp())
            return found;
        found.taken = 1;
        const int client = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 place = {};
        place.sin6_family = AF_INET6;
        place.sin6_port = htons(3333);
        place.sin6_addr = in6addr_loopback;
        found.connected
                = ::connect(client, reinterpret_cast<const sockaddr *>(&place), sizeof place) == 0;
        return found;
    });
    QVERIFY2(report.taken >= 0, "the child could not take a network namespace of its own");
    QCOMPARE(report.taken, 1);
    QVERIFY(report.connected);
}

QTEST_GUILESS_MAIN(TestListeners)
#include "tst_listeners.moc"
