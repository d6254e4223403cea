#include "vorncore/hosttcpworker.h"

#include "vorncore/frtypeandmodes.h"
#include "vorncore/hostlink.h"
#include "vorncore/peeraccount.h"

#include "qtkit/keptlisteners.h"
#include "qtkit/socketowner.h"
#include "qtkit/useraccount.h"

#include <QDebug>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace core {

namespace {

std::atomic<int> retryIntervalMs {HostTcpWorker::DefaultRetryIntervalMs};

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
    explicit Listener(const QHostAddress &on)
        : address(on)
    { }

    QHostAddress address;
    QPointer<QTcpServer> server;
    // Clients are taken through this, not through the server's own notification, which
    // spins on a failing accept (no file descriptors left) once the socket engine has seen
    // a temporary error.
    QPointer<QSocketNotifier> notifier;
    bool failureReported = false;
    // The computer has no such address (::1 where IPv6 is off): not tried again.
    bool absent = false;
};

bool HostTcpWorker::doStart()
{
    doStop();
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &HostTcpWorker::listen);
    m_clients = new QObject(this);
    listen();
    return true;
}

bool HostTcpWorker::doStop()
{
    delete m_retryTimer;
    closeListeners();
    // The clients' links and their tasks go with their sockets.
    delete m_clients;
    m_places.clear();
    return true;
}

void HostTcpWorker::taskProcessed(quint8)
{
    if (!m_clients)
        return;
    for (HostLink *link : m_clients->findChildren<HostLink *>())
        link->announceFinished();
}

void HostTcpWorker::listen()
{
    FrTypeAndModes table;
    table.refresh();
    const quint16 port = table.tcpPort();
    const QList<QHostAddress> addresses
            = table.tcpFromNetwork()
                      ? QList<QHostAddress> {QHostAddress(QHostAddress::Any)}
                      : QList<QHostAddress> {QHostAddress(QHostAddress::LocalHost),
                                             QHostAddress(QHostAddress::LocalHostIPv6)};
    QList<QHostAddress> current;
    for (const std::unique_ptr<Listener> &listener : m_listeners)
        current << listener->address;
    bool changed = false;
    if (port != m_port || addresses != current || m_listeners.empty()) {
        closeListeners();
        m_port = port;
        for (const QHostAddress &address : addresses)
            m_listeners.push_back(std::make_unique<Listener>(address));
        changed = true;
    }
    bool waiting = false;
    for (const std::unique_ptr<Listener> &listener : m_listeners) {
        if (listener->server || listener->absent)
            continue;
        if (listenOn(*listener))
            changed = true;
        else
            waiting = waiting || !listener->absent;
    }
    if (changed)
        handOverListeners();
    if (waiting)
        m_retryTimer->start(retryIntervalMs);
}

bool HostTcpWorker::listenOn(Listener &listener)
{
    auto *server = new QTcpServer(this);
    // The socket the services manager kept from the last run, with the clients that have
    // connected since in its backlog.
    const int kept = qtkit::KeptListeners::take(listener.address, m_port);
    if (kept >= 0 ? !server->setSocketDescriptor(kept)
                  : !server->listen(listener.address, m_port)) {
        const QAbstractSocket::SocketError error = server->serverError();
        if (listener.address == QHostAddress(QHostAddress::LocalHostIPv6)
            && (error == QAbstractSocket::SocketAddressNotAvailableError
                || error == QAbstractSocket::UnsupportedSocketOperationError)) {
            qWarning().noquote() << QStringLiteral(
                                            "This computer has no IPv6 loopback address ::1 (%1): "
                                            "register clients are served on 127.0.0.1 only")
                                            .arg(server->errorString());
            listener.absent = true;
        } else if (!listener.failureReported) {
            reportListenFailure(listener.address, m_port, *server);
            listener.failureReported = true;
        }
        delete server;
        return false;
    }
    qInfo().noquote() << "Register clients served on" << listener.address.toString() << "port"
                      << m_port << (kept >= 0 ? "(the socket kept by the services manager)" : "");
    listener.failureReported = false;
    server->pauseAccepting();
    auto *notifier = new QSocketNotifier(server->socketDescriptor(), QSocketNotifier::Read, server);
    connect(notifier, &QSocketNotifier::activated, this,
            [this, server, notifier] { acceptClients(server, notifier); });
    listener.server = server;
    listener.notifier = notifier;
    return true;
}

void HostTcpWorker::reportListenFailure(const QHostAddress &address, quint16 port,
                                        const QTcpServer &server)
{
    qCritical() << "Register clients cannot be served on" << address.toString() << "port" << port
                << ":" << server.errorString() << "- trying again";
    if (server.serverError() != QAbstractSocket::AddressInUseError)
        return;
    // Whoever listens there would be taken for the register by its clients.
    const std::optional<uid_t> holder = qtkit::SocketOwner::listenerOf(address.toString(), port);
    if (holder) {
        qCritical().noquote() << "The register port" << port << "on" << address.toString()
                              << "is held by a program of" << qtkit::UserAccount::describe(*holder);
    } else {
        qCritical().noquote() << "The register port" << port << "on" << address.toString()
                              << "is taken, and the kernel names no program of this computer "
                                 "that listens on it";
    }
}

void HostTcpWorker::handOverListeners()
{
    QVector<int> descriptors;
    for (const std::unique_ptr<Listener> &listener : m_listeners) {
        if (listener->server)
            descriptors << int(listener->server->socketDescriptor());
    }
    qtkit::KeptListeners::keep(descriptors);
}

void HostTcpWorker::closeListeners()
{
    for (const std::unique_ptr<Listener> &listener : m_listeners)
        delete listener->server;
    m_listeners.clear();
}

void HostTcpWorker::acceptClients(QTcpServer *server, QSocketNotifier *notifier)
{
    const QPointer<QSocketNotifier> accepting = notifier;
    while (accepting) {
        sockaddr_storage address {};
        socklen_t addressLength = sizeof address;
        const int descriptor
                = ::accept4(int(server->socketDescriptor()), reinterpret_cast<sockaddr *>(&address),
                            &addressLength, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                restAccepting(notifier, errno);
            return;
        }
        m_acceptFailureReported = false;
        const QString account = PeerAccount::of(descriptor);
        if (m_places.isFull() && !makeRoomFor(account)) {
            closeOverTheBound(
                    descriptor,
                    QStringLiteral("%1 (%2)").arg(
                            QHostAddress(reinterpret_cast<const sockaddr *>(&address)).toString(),
                            account));
            continue;
        }
        m_overTheBoundReported = false;
        serve(descriptor, account);
    }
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
