/*
 * Knocks at all endpoints at once, in rounds, until one accepts a connection. Two single-shot
 * timers take turns: m_next opens a round, m_giveUp closes one in which some endpoint stayed
 * silent. With the default timings a refusing server is tried again after about 500 ms, a silent
 * one after 3000 + 500 ms.
 */
#include "srvapi/serverreturnwatch.h"

#include "srvapi/servertimings.h"

#include <QTcpSocket>
#include <QTimer>

ServerReturnWatch::ServerReturnWatch(QObject *parent)
    : QObject(parent)
    , m_next(new QTimer(this))
    , m_giveUp(new QTimer(this))
{
    m_next->setSingleShot(true);
    connect(m_next, &QTimer::timeout, this, &ServerReturnWatch::knock);
    m_giveUp->setSingleShot(true);
    connect(m_giveUp, &QTimer::timeout, this, [this] {
        dropSockets();
        m_next->start(ServerTimings::current().returnKnockMs);
    });
}

ServerReturnWatch::~ServerReturnWatch()
{
    dropSockets();
}

void ServerReturnWatch::start(const QList<Endpoint> &endpoints)
{
    stop();
    m_endpoints = endpoints;
    if (!m_endpoints.isEmpty())
        m_next->start(ServerTimings::current().returnKnockMs);
}

void ServerReturnWatch::stop()
{
    m_next->stop();
    m_giveUp->stop();
    dropSockets();
    m_endpoints.clear();
}

void ServerReturnWatch::knock()
{
    for (const Endpoint &endpoint : qAsConst(m_endpoints)) {
        auto *socket = new QTcpSocket(this);
        m_sockets << socket;
        connect(socket, &QTcpSocket::connected, this, [this, socket] { answer(socket, true); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, socket] { answer(socket, false); });
        socket->connectToHost(endpoint.host, endpoint.port);
    }
    m_giveUp->start(ServerTimings::current().returnKnockWaitMs);
}

// The first success ends the watch, and it stops before it signals, so a slot may start it anew.
// When the last socket fails, the next round is scheduled at once; a failure reported while knock
// is still connecting finds m_giveUp idle and leaves that to its timeout.
void ServerReturnWatch::answer(QTcpSocket *socket, bool open)
{
    if (!m_sockets.removeOne(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (open) {
        stop();
        Q_EMIT returned();
    } else if (m_sockets.isEmpty() && m_giveUp->isActive()) {
        m_giveUp->stop();
        m_next->start(ServerTimings::current().returnKnockMs);
    }
}

void ServerReturnWatch::dropSockets()
{
    for (QTcpSocket *socket : qAsConst(m_sockets)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_sockets.clear();
}
