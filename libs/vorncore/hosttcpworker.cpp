#include "vorncore/hosttcpworker.h"

#include "vorncore/frtypeandmodes.h"
#include "vorncore/hostlink.h"
#include "vorncore/peeraccount.h"

#include "qtkit/keptlisteners.h"
#include "qtkit/listeningsocket.h"
#include "qtkit/registersocketunits.h"
#include "qtkit/socketowner.h"
#include "qtkit/useraccount.h"

#include <QDebug>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace core {

namespace {

std::atomic<int> retryIntervalMs {HostTcpWorker::DefaultRetryIntervalMs};

bool isEveryAddress(const QHostAddress &address)
{
    return address == QHostAddress(QHostAddress::Any)
           || address == QHostAddress(QHostAddress::AnyIPv4)
           || address == QHostAddress(QHostAddress::AnyIPv6);
}

QString describe(const QHostAddress &address)
{
    return isEveryAddress(address) ? QStringLiteral("every address") : address.toString();
}

QString describe(const QList<QHostAddress> &addresses)
{
    QStringList described;
    for (const QHostAddress &address : addresses)
        described << describe(address);
    return described.join(QStringLiteral(", "));
}

qtkit::ListeningSocket::Place placeOf(int fd)
{
    return *qtkit::ListeningSocket::placeOf(fd);
}

// The unit that holds a socket the system passed: the one of every address, or the one of
// the loopback addresses.
qtkit::RegisterSocketUnits::Unit unitOf(const qtkit::ListeningSocket::Place &place)
{
    return {place.port, isEveryAddress(place.address)};
}

// What the register serves on: the loopback addresses, both of them where the computer has
// IPv6, or every address.
QList<QHostAddress> registerAddresses(bool network)
{
    const bool ipv6 = qtkit::ListeningSocket::hasIpv6();
    if (!ipv6)
        qInfo() << "This computer has no IPv6: register clients are served on IPv4 only";
    if (network)
        return {QHostAddress(ipv6 ? QHostAddress::Any : QHostAddress::AnyIPv4)};
    if (!ipv6)
        return {QHostAddress(QHostAddress::LocalHost)};
    return {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
}

} // namespace

void HostTcpWorker::setRetryIntervalMs(int msecs)
{
    retryIntervalMs = msecs;
}

HostTcpWorker::HostTcpWorker(QObject *parent)
    : qtkit::AbstractWorker(parent)
{ }

HostTcpWorker::~HostTcpWorker()
{
    doStop();
}

struct HostTcpWorker::Listener
{
    QPointer<QTcpServer> server;
    // Clients are taken through this, not through the server's own notification, which
    // spins on a failing accept (no file descriptors left) once the socket engine has seen
    // a temporary error.
    QPointer<QSocketNotifier> notifier;
    qtkit::ListeningSocket::Place place;
    // It takes clients at addresses that are not the register's, who are closed.
    bool checksAddress = false;
};

bool HostTcpWorker::doStart()
{
    doStop();
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &HostTcpWorker::listenAgain);
    m_clients = new QObject(this);
    FrTypeAndModes table;
    table.refresh();
    m_port = table.tcpPort();
    m_network = table.tcpFromNetwork();
    m_addresses = registerAddresses(m_network);
    // The sockets the system or the services manager held since the last run, with the
    // clients that have connected since in their backlog.
    const std::vector<qtkit::KeptListeners::Socket> passed = qtkit::KeptListeners::take();
    const bool heldBySystem = std::any_of(
            passed.cbegin(), passed.cend(),
            [](const qtkit::KeptListeners::Socket &socket) { return socket.heldBySystem; });
    if (heldBySystem) {
        serveWhatTheSystemHolds(passed);
    } else {
        // Every one of the register's port is served: a connection to an address reaches
        // the socket of that very address before one of every address, so that none of
        // them may be left unserved.
        for (const qtkit::KeptListeners::Socket &socket : passed) {
            if (placeOf(socket.descriptor).port == m_port)
                addListener(socket.descriptor,
                            QStringLiteral("(the socket kept by the services manager)"));
            else
                m_passed.push_back(socket.descriptor);
        }
        listen();
    }
    handOverListeners();
    return true;
}

void HostTcpWorker::serveWhatTheSystemHolds(const std::vector<qtkit::KeptListeners::Socket> &passed)
{
    using qtkit::RegisterSocketUnits;
    std::vector<int> ofPort;
    std::vector<int> others;
    std::vector<RegisterSocketUnits::Unit> units;
    for (const qtkit::KeptListeners::Socket &socket : passed) {
        const qtkit::ListeningSocket::Place place = placeOf(socket.descriptor);
        (place.port == m_port ? ofPort : others).push_back(socket.descriptor);
        if (std::find(units.cbegin(), units.cend(), unitOf(place)) == units.cend())
            units.push_back(unitOf(place));
    }
    bool covered = true;
    for (const QHostAddress &address : qAsConst(m_addresses)) {
        covered = covered && std::any_of(ofPort.cbegin(), ofPort.cend(), [&address](int fd) {
                      return placeOf(fd).reaches(address);
                  });
    }
    const RegisterSocketUnits::Unit wanted {m_port, m_network};
    std::vector<RegisterSocketUnits::Unit> extra;
    for (const RegisterSocketUnits::Unit &unit : units) {
        if (!(unit == wanted))
            extra.push_back(unit);
    }
    const bool wantedHeld = extra.size() < units.size();
    const QString held = QStringLiteral("(held by the system)");
    if (!covered) {
        // A socket of its own there would keep the system's socket unit of the setting out
        // of the port: the kernel lets only sockets of one account share it.
        for (const qtkit::KeptListeners::Socket &socket : passed)
            addListener(socket.descriptor, held);
        qWarning().noquote() << QStringLiteral("The system holds no socket of the register's "
                                               "port %1 on %2, and the register never listens "
                                               "there by itself: it serves what the system "
                                               "holds until the computer's administrator runs: %3")
                                        .arg(m_port)
                                        .arg(describe(m_addresses),
                                             RegisterSocketUnits::enableCommand(wanted));
        return;
    }
    for (const int fd : ofPort)
        addListener(fd, held);
    // The old port's, after a change of the port: the system and the services manager hold
    // them until the administrator lets them go.
    for (const int fd : others)
        ::close(fd);
    if (extra.empty())
        return;
    QStringList names;
    for (const RegisterSocketUnits::Unit &unit : extra)
        names << RegisterSocketUnits::name(unit);
    // Another setting may be on its way to it: the administrator is the one to know.
    qInfo().noquote() << QStringLiteral("The system also holds %1 for the register, which is "
                                        "set to serve port %2 on %3 and serves that; unless the "
                                        "setting changes to it, the computer's administrator "
                                        "lets it go with: %4%5")
                                 .arg(names.join(QStringLiteral(", ")))
                                 .arg(m_port)
                                 .arg(describe(m_addresses),
                                      wantedHeld ? QString()
                                                 : RegisterSocketUnits::enableCommand(wanted)
                                                           + QStringLiteral(", then "),
                                      RegisterSocketUnits::disableCommand(extra));
}

bool HostTcpWorker::doStop()
{
    delete m_retryTimer;
    closeListeners();
    // The clients' links and their tasks go with their sockets.
    delete m_clients;
    m_places.clear();
    m_reported.clear();
    return true;
}

void HostTcpWorker::taskProcessed(quint8)
{
    if (!m_clients)
        return;
    for (HostLink *link : m_clients->findChildren<HostLink *>())
        link->announceFinished();
}

void HostTcpWorker::listenAgain()
{
    if (listen())
        handOverListeners();
}

bool HostTcpWorker::listen()
{
    const size_t served = m_listeners.size();
    bool waiting = false;
    bool everywhere = true;
    for (const QHostAddress &address : qAsConst(m_addresses)) {
        if (isServed(address))
            continue;
        const Outcome outcome = listenOn(address);
        waiting = waiting || outcome == Outcome::Waiting;
        everywhere = everywhere && outcome == Outcome::Listening;
    }
    // The manager keeps what it was handed until the next hand-over: another port's sockets
    // stay with it until the register listens everywhere it should.
    const bool dropped = everywhere && !m_passed.empty();
    if (dropped) {
        for (const int fd : qAsConst(m_passed))
            ::close(fd);
        m_passed.clear();
    }
    if (waiting)
        m_retryTimer->start(retryIntervalMs);
    return dropped || m_listeners.size() != served;
}

HostTcpWorker::Outcome HostTcpWorker::listenOn(const QHostAddress &address)
{
    const int fd = qtkit::ListeningSocket::open(address, m_port);
    if (fd >= 0) {
        addListener(fd, QString());
        return Outcome::Listening;
    }
    const int error = errno;
    QStringList held;
    for (const std::unique_ptr<Listener> &listener : m_listeners) {
        if (listener->place.overlaps(address))
            held << describe(listener->place.address);
    }
    // Nobody can listen beside the manager's sockets, not even the program it holds them
    // for: it serves them, and the rest waits until the manager holds it too.
    if (error == EADDRINUSE && !held.isEmpty()) {
        if (reportOnce(address))
            qCritical().noquote() << QStringLiteral("Register clients cannot be served on %1 "
                                                    "port %2 beside the sockets that the "
                                                    "services manager holds for the register "
                                                    "on %3: they are served there, and on %1 "
                                                    "once the manager holds the port there "
                                                    "(its socket unit)")
                                             .arg(describe(address))
                                             .arg(m_port)
                                             .arg(held.join(QStringLiteral(", ")));
        return Outcome::HeldForUs;
    }
    reportListenFailure(address, error);
    return Outcome::Waiting;
}

void HostTcpWorker::addListener(int fd, const QString &how)
{
    auto listener = std::make_unique<Listener>();
    listener->place = *qtkit::ListeningSocket::placeOf(fd);
    listener->checksAddress = !isWanted(listener->place.address);
    auto *server = new QTcpServer(this);
    // systemd's sockets block; clients are taken until none waits.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0
        || !server->setSocketDescriptor(fd)) {
        qCritical() << "Register clients cannot be served on" << describe(listener->place.address)
                    << "port" << listener->place.port << ":" << server->errorString();
        ::close(fd);
        delete server;
        return;
    }
    qInfo().noquote() << QStringLiteral("Register clients served on %1 port %2%3")
                                 .arg(describe(listener->place.address))
                                 .arg(listener->place.port)
                                 .arg(how.isEmpty() ? QString() : QString(QLatin1Char(' ') + how));
    for (auto reported = m_reported.begin(); reported != m_reported.end();) {
        if (listener->place.overlaps(*reported))
            reported = m_reported.erase(reported);
        else
            ++reported;
    }
    server->pauseAccepting();
    auto *notifier = new QSocketNotifier(server->socketDescriptor(), QSocketNotifier::Read, server);
    Listener *const taking = listener.get();
    connect(notifier, &QSocketNotifier::activated, this, [this, taking] { acceptClients(taking); });
    listener->server = server;
    listener->notifier = notifier;
    m_listeners.push_back(std::move(listener));
}

bool HostTcpWorker::isServed(const QHostAddress &address) const
{
    for (const std::unique_ptr<Listener> &listener : m_listeners) {
        if (listener->place.reaches(address))
            return true;
    }
    return false;
}

bool HostTcpWorker::reportOnce(const QHostAddress &address)
{
    if (m_reported.contains(address))
        return false;
    m_reported << address;
    return true;
}

void HostTcpWorker::reportListenFailure(const QHostAddress &address, int errorNumber)
{
    if (!reportOnce(address))
        return;
    qCritical().noquote() << "Register clients cannot be served on" << describe(address) << "port"
                          << m_port << ":" << qt_error_string(errorNumber) << "- trying again";
    if (errorNumber != EADDRINUSE)
        return;
    // Whoever listens there would be taken for the register by its clients.
    const std::optional<uid_t> holder = qtkit::SocketOwner::listenerOf(address.toString(), m_port);
    if (holder) {
        qCritical().noquote() << "The register port" << m_port << "on" << describe(address)
                              << "is held by a program of" << qtkit::UserAccount::describe(*holder);
    } else {
        qCritical().noquote() << "The register port" << m_port << "on" << describe(address)
                              << "is taken, and the kernel names no program of this computer "
                                 "that listens on it";
    }
}

void HostTcpWorker::handOverListeners()
{
    std::vector<int> descriptors;
    for (const std::unique_ptr<Listener> &listener : m_listeners) {
        if (listener->server)
            descriptors.push_back(int(listener->server->socketDescriptor()));
    }
    descriptors.insert(descriptors.end(), m_passed.cbegin(), m_passed.cend());
    qtkit::KeptListeners::keep(descriptors);
}

void HostTcpWorker::closeListeners()
{
    for (const std::unique_ptr<Listener> &listener : m_listeners)
        delete listener->server;
    m_listeners.clear();
    for (const int fd : m_passed)
        ::close(fd);
    m_passed.clear();
}

void HostTcpWorker::acceptClients(Listener *listener)
{
    const QPointer<QSocketNotifier> accepting = listener->notifier;
    while (accepting) {
        sockaddr_storage address {};
        socklen_t addressLength = sizeof address;
        const int descriptor = ::accept4(int(listener->server->socketDescriptor()),
                                         reinterpret_cast<sockaddr *>(&address), &addressLength,
                                         SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                restAccepting(listener->notifier, errno);
            return;
        }
        m_acceptFailureReported = false;
        const QHostAddress peer(reinterpret_cast<const sockaddr *>(&address));
        if (listener->checksAddress) {
            sockaddr_storage local {};
            socklen_t localLength = sizeof local;
            if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&local), &localLength) != 0
                || !isWanted(QHostAddress(reinterpret_cast<const sockaddr *>(&local)))) {
                ::close(descriptor);
                if (!m_elsewhereReported)
                    qInfo().noquote() << "Register client from" << peer.toString()
                                      << "closed: it came to an address that is not the "
                                         "register's; more are closed without a word until a "
                                         "client of the register comes";
                m_elsewhereReported = true;
                continue;
            }
            m_elsewhereReported = false;
        }
        const QString account = PeerAccount::of(descriptor);
        if (m_places.isFull() && !makeRoomFor(account)) {
            closeOverTheBound(descriptor, QStringLiteral("%1 (%2)").arg(peer.toString(), account));
            continue;
        }
        m_overTheBoundReported = false;
        serve(descriptor, account);
    }
}

bool HostTcpWorker::isWanted(const QHostAddress &local) const
{
    for (const QHostAddress &address : m_addresses) {
        if (qtkit::ListeningSocket::Place {address, m_port}.reaches(local))
            return true;
    }
    return false;
}

void HostTcpWorker::serve(int descriptor, const QString &account)
{
    auto *socket = new QTcpSocket(m_clients);
    if (!socket->setSocketDescriptor(descriptor)) {
        qWarning() << "A register client cannot be served:" << socket->errorString();
        delete socket;
        return;
    }
    // Each answer is one small frame the client waits for: Nagle's delay would add tens of
    // milliseconds to every command.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setReadBufferSize(ClientReadBufferSize);
    const QString peer
            = QStringLiteral("%1 %2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
    qInfo().noquote() << "Register client connected from" << peer
                      << QStringLiteral("(%1)").arg(account);
    // The socket may say it is disconnected from its own destructor (a stop deletes the
    // clients it still holds), when it is no QTcpSocket any more: only what is known
    // beforehand is used here.
    QObject *const connection = socket;
    const auto place = ClientPlaces::Id(connection);
    m_places.take(place, account);
    connect(socket, &QAbstractSocket::disconnected, connection, [this, connection, place, peer] {
        qInfo().noquote() << "Register client disconnected:" << peer;
        m_places.release(place);
        connection->deleteLater();
    });
    connect(socket, &QIODevice::readyRead, this, [this, place] { m_places.touch(place); });
    auto *link = new HostLink(socket);
    connect(link, &HostLink::taskQueued, this, &HostTcpWorker::taskQueued);
    // Its unsent answers go with it; the disconnect above deletes it.
    connect(link, &HostLink::overloaded, socket, &QAbstractSocket::abort);
    link->setDevice(socket);
    link->readAvailable();
}

bool HostTcpWorker::makeRoomFor(const QString &account)
{
    const std::optional<ClientPlaces::Yield> yield = m_places.yieldTo(account);
    if (!yield)
        return false;
    auto *quietest = qobject_cast<QTcpSocket *>(reinterpret_cast<QObject *>(yield->id));
    qInfo().noquote() << "Register client" << quietest->peerAddress().toString()
                      << quietest->peerPort() << QStringLiteral("(%1)").arg(yield->share)
                      << "closed for a client of" << account << "- it holds" << yield->held
                      << "of the" << MaxClients << "places";
    // Its disconnect gives the place back at once.
    quietest->abort();
    return true;
}

void HostTcpWorker::closeOverTheBound(int descriptor, const QString &peer)
{
    // Taken and closed rather than left in the backlog: the client learns at once that it
    // is not served, and the backlog stays free for the clients that come once one goes.
    ::close(descriptor);
    if (m_overTheBoundReported)
        return;
    qWarning().noquote() << "Register client from" << peer << "closed at once:" << MaxClients
                         << "clients are served already; more are closed without a word until "
                            "one of them has gone";
    m_overTheBoundReported = true;
}

void HostTcpWorker::restAccepting(QSocketNotifier *notifier, int errorNumber)
{
    // Trying again at once would fail again at once: the waiting clients stay in the
    // backlog until taking clients resumes.
    if (!m_acceptFailureReported) {
        qCritical().noquote() << "Register clients cannot be accepted:"
                              << qt_error_string(errorNumber) << "- accepting again in"
                              << AcceptPauseMs << "ms";
        m_acceptFailureReported = true;
    }
    notifier->setEnabled(false);
    // Goes with its server.
    QTimer::singleShot(AcceptPauseMs, notifier, [notifier] { notifier->setEnabled(true); });
}

} // namespace core
