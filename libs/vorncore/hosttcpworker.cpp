#include "vorncore/hosttcpworker.h"

#include "vorncore/frtypeandmodes.h"
#include "vorncore/hostlink.h"
#include "vorncore/peeraccount.h"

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

bool HostTcpWorker::doStart()
{
    doStop();
    m_failureReported = false;
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &HostTcpWorker::listen);
    listen();
    return true;
}

bool HostTcpWorker::doStop()
{
    delete m_retryTimer;
    // The clients' sockets, links and their tasks go with the server.
    delete m_server;
    m_places.clear();
    return true;
}

void HostTcpWorker::taskProcessed(quint8)
{
    if (!m_server)
        return;
    for (HostLink *link : m_server->findChildren<HostLink *>())
        link->announceFinished();
}

void HostTcpWorker::listen()
{
    FrTypeAndModes table;
    table.refresh();
    const quint16 port = table.tcpPort();
    const QHostAddress address = table.tcpFromNetwork() ? QHostAddress(QHostAddress::Any)
                                                        : QHostAddress(QHostAddress::LocalHost);

    delete m_server;
    m_places.clear();
    m_server = new QTcpServer(this);
    if (m_server->listen(address, port)) {
        qInfo() << "Register clients served on" << address.toString() << "port" << port;
        m_failureReported = false;
        m_server->pauseAccepting();
        m_acceptNotifier = new QSocketNotifier(m_server->socketDescriptor(), QSocketNotifier::Read,
                                               m_server);
        connect(m_acceptNotifier, &QSocketNotifier::activated, this, &HostTcpWorker::acceptClients);
        return;
    }
    if (!m_failureReported) {
        qCritical() << "Register clients cannot be served on" << address.toString() << "port"
                    << port << ":" << m_server->errorString() << "- trying again";
        if (m_server->serverError() == QAbstractSocket::AddressInUseError)
            reportPortHolder(address.toString(), port);
        m_failureReported = true;
    }
    delete m_server;
    m_retryTimer->start(retryIntervalMs);
}

void HostTcpWorker::reportPortHolder(const QString &address, quint16 port)
{
    const std::optional<uid_t> holder = qtkit::SocketOwner::listenerOf(address, port);
    if (holder) {
        qCritical().noquote() << "The register port" << port << "on" << address
                              << "is held by a program of" << qtkit::UserAccount::describe(*holder);
    } else {
        qCritical().noquote() << "The register port" << port << "on" << address
                              << "is taken, and the kernel names no program of this computer "
                                 "that listens on it";
    }
}

void HostTcpWorker::acceptClients()
{
    while (m_server && m_acceptNotifier) {
        sockaddr_storage address {};
        socklen_t addressLength = sizeof address;
        const int descriptor = ::accept4(int(m_server->socketDescriptor()),
                                         reinterpret_cast<sockaddr *>(&address), &addressLength,
                                         SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                restAccepting(errno);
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
    auto *socket = new QTcpSocket(m_server);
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
    // The socket may say it is disconnected from its own destructor (the server deletes the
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

void HostTcpWorker::restAccepting(int errorNumber)
{
    // Trying again at once would fail again at once: the waiting clients stay in the
    // backlog until taking clients resumes.
    if (!m_acceptFailureReported) {
        qCritical().noquote() << "Register clients cannot be accepted:"
                              << qt_error_string(errorNumber) << "- accepting again in"
                              << AcceptPauseMs << "ms";
        m_acceptFailureReported = true;
    }
    m_acceptNotifier->setEnabled(false);
    const QPointer<QSocketNotifier> notifier = m_acceptNotifier;
    QTimer::singleShot(AcceptPauseMs, m_acceptNotifier, [notifier] {
        if (notifier)
            notifier->setEnabled(true);
    });
}

} // namespace core
