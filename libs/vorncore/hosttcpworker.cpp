#include "vorncore/hosttcpworker.h"

#include "vorncore/frtypeandmodes.h"
#include "vorncore/hostlink.h"

#include <QDebug>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>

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
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &HostTcpWorker::acceptClients);
    if (m_server->listen(address, port)) {
        qInfo() << "Register clients served on" << address.toString() << "port" << port;
        m_failureReported = false;
        return;
    }
    if (!m_failureReported) {
        qCritical() << "Register clients cannot be served on" << address.toString() << "port"
                    << port << ":" << m_server->errorString() << "- trying again";
        m_failureReported = true;
    }
    delete m_server;
    m_retryTimer->start(retryIntervalMs);
}

void HostTcpWorker::acceptClients()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        // Each answer is one small frame the client waits for: Nagle's delay would
        // add tens of milliseconds to every command.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        qInfo() << "Register client connected from" << socket->peerAddress().toString()
                << socket->peerPort();
        connect(socket, &QTcpSocket::disconnected, socket, [socket] {
            qInfo() << "Register client disconnected:" << socket->peerAddress().toString()
                    << socket->peerPort();
            socket->deleteLater();
        });
        auto *link = new HostLink(socket);
        link->setDevice(socket);
        link->readAvailable();
    }
}

} // namespace core
