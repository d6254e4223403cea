#include "protocol/hosttcpworker.h"

#include "protocol/protocoltimings.h"
#include "protocol/registerpeercheck.h"
#include "settings/frportsettings.h"

#include "vornframe/pvorn31.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>

namespace {

LinkFailure::Kind failureKind(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return LinkFailure::Refused;
    case QAbstractSocket::HostNotFoundError:
        return LinkFailure::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return LinkFailure::NoAnswer;
    case QAbstractSocket::RemoteHostClosedError:
        return LinkFailure::Closed;
    default:
        return LinkFailure::Other;
    }
}

} // namespace

HostTcpWorker::HostTcpWorker(QObject *parent)
    : FrHostWorker(parent)
    , m_connectTimer(new QTimer(this))
{
    m_connectTimer->setSingleShot(true);
    m_connectTimer->setInterval(ProtocolTimings::current().noAnswerMs);
    connect(m_connectTimer, &QTimer::timeout, this, &HostTcpWorker::connectTimeout);
}

HostTcpWorker::~HostTcpWorker()
{
    doStop();
}

bool HostTcpWorker::doStart()
{
    doStop();
    createPort();
    const FrPortSettings settings;
    const quint16 port = quint16(settings.tcpPort());
    const QString address = settings.tcpAddress();
    qDebug() << "CONNECT TO" << address << port;
    m_connectTimer->start();
    m_socket->connectToHost(address, port);
    return true;
}

bool HostTcpWorker::createPort()
{
    if (m_socket) {
        m_socket->disconnectFromHost();
        return false;
    }
    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(ReadBufferSize);
    m_connected = false;
    m_held.clear();
    m_decoder = FrFrameDecoder();
    connect(m_socket, &QTcpSocket::readyRead, this, &HostTcpWorker::readyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &HostTcpWorker::socketDisconnected);
    connect(m_socket, &QTcpSocket::connected, this, &HostTcpWorker::sockeConnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &HostTcpWorker::socketError);
    return true;
}

void HostTcpWorker::sockeConnected()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    // A socket let go of by a start while it connected ends as soon as it is connected.
    if (!socket || socket != m_socket)
        return;
    m_connectTimer->stop();
    const LinkFailure refusal = RegisterPeerCheck::check(int(socket->socketDescriptor()), place());
    if (refusal.isFailure()) {
        m_socket = nullptr;
        m_held.clear();
        socket->blockSignals(true);
        socket->abort();
        socket->deleteLater();
        Q_EMIT linkFailed(refusal);
        return;
    }
    m_connected = true;
    // Requests are small frames, each waited for: no Nagle delay.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Q_EMIT connectState(true);
    for (const QPair<quint8, QByteArray> &frame : qAsConst(m_held))
        PVorn31(m_socket).sendCommand(frame.first, frame.second);
    m_held.clear();
}

void HostTcpWorker::socketDisconnected()
{
    Q_EMIT connectState(false);
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    socket->blockSignals(true);
    socket->deleteLater();
    // The worker lets go of a socket before it ends it itself: this one the register ended.
    if (socket == m_socket) {
        m_socket = nullptr;
        fail(LinkFailure::Closed);
    }
}

// Errors of a link that was up end it, and disconnected() tells of that. A connection that
// could not be made is let go of: Qt may report its failure more than once.
void HostTcpWorker::socketError(QAbstractSocket::SocketError error)
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket || socket != m_socket || m_connected)
        return;
    qWarning() << "REGISTER LINK NOT MADE TO" << place() << ":" << socket->errorString();
    m_connectTimer->stop();
    m_socket = nullptr;
    socket->blockSignals(true);
    socket->deleteLater();
    fail(failureKind(error));
}

void HostTcpWorker::connectTimeout()
{
    if (!m_socket || m_connected)
        return;
    qWarning() << "REGISTER LINK NOT MADE TO" << place() << "within" << m_connectTimer->interval()
               << "ms";
    letGo(m_socket);
    fail(LinkFailure::NoAnswer);
}

void HostTcpWorker::fail(LinkFailure::Kind kind)
{
    Q_EMIT linkFailed(LinkFailure(kind, place()));
}

void HostTcpWorker::readyRead()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    // A socket given up by a stop may still have bytes; the link they belonged to is gone.
    if (!socket || socket != m_socket)
        return;
    PVorn31 codec(socket, &m_decoder);
    while (socket == m_socket && socket->bytesAvailable() > 0) {
        quint8 id = 0;
        QByteArray data;
        if (codec.readData(id, data) && !deliverAnswer(id, data))
            return;
    }
}

void HostTcpWorker::sendCommand(quint8 id, QByteArray cmdData)
{
    if (m_socket && m_connected)
        PVorn31(m_socket).sendCommand(id, cmdData);
    else if (m_socket)
        m_held.append({id, cmdData});
}

void HostTcpWorker::cutLink()
{
    // Nothing more is read or sent: a disconnect would wait for the unsent bytes first. The
    // socket is let go of first, so that its end does not count as the register's.
    if (QTcpSocket *socket = m_socket) {
        m_socket = nullptr;
        // Its disconnected() reports the link down.
        socket->abort();
        socket->deleteLater();
    }
}

bool HostTcpWorker::doStop()
{
    m_connectTimer->stop();
    if (m_socket)
        letGo(m_socket);
    return true;
}

void HostTcpWorker::letGo(QTcpSocket *socket)
{
    if (socket == m_socket)
        m_socket = nullptr;
    if (socket->state() == QAbstractSocket::ConnectedState) {
        // What was written goes out first; disconnected() then frees the socket. A register
        // that takes none of it does not keep it longer than an answer is waited for.
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            QTimer::singleShot(m_connectTimer->interval(), socket, &QTcpSocket::abort);
        return;
    }
    // Not connected yet: nothing of it is to go out, and nothing of it is to be heard.
    socket->blockSignals(true);
    socket->abort();
    socket->deleteLater();
}
