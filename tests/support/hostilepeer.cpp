/*
 * Plays one end of a loopback TCP connection from a thread of its own. The sockets, server and
 * timer hang below m_context, which lives in that thread, and the public calls hand their work to
 * it and block until it has run, so they must come from another thread. Once connected, serve
 * starts the chosen behaviour: drip runs from a timer, pump whenever queued bytes have gone out.
 * The test's thread follows progress through the two atomics.
 */
#include "support/hostilepeer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// What a flood keeps queued on its side of the line.
constexpr int FloodChunk = 64 * 1024;

QByteArray garbage()
{
    QByteArray bytes(FloodChunk, '\0');
    // The values run from 0 to 0xFD and start again at i = 254, so 0xFE and 0xFF do not occur.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 0xFE); // never the start byte
    return bytes;
}

QByteArray repeated(const QByteArray &frame)
{
    QByteArray bytes;
    bytes.reserve(FloodChunk + frame.size());
    while (bytes.size() < FloodChunk)
        bytes += frame;
    return bytes;
}

// The start of the longest frame there is; its data follows one byte at a time.
const QByteArray DripHeader = QByteArray::fromHex("fe7f7e01");

} // namespace

HostilePeer::HostilePeer(Behaviour behaviour, const QByteArray &frame)
    : m_behaviour(behaviour)
    , m_pattern(behaviour == Garbage ? garbage() : repeated(frame))
    , m_context(new QObject)
{
    // Possible only because the object has no parent. The calls queued to it later need the event
    // loop that start() brings up.
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

HostilePeer::~HostilePeer()
{
    // Sockets and timers must be destroyed in the thread they live in, so the context is deleted
    // there, with its children, before the thread's loop is told to quit.
    QObject *context = m_context;
    QMetaObject::invokeMethod(
            context, [context] { delete context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

quint16 HostilePeer::listen()
{
    quint16 port = 0;
    QMetaObject::invokeMethod(
            m_context,
            [this, &port] {
                auto *server = new QTcpServer(m_context);
                // On failure port keeps its 0, which is what listen returns.
                if (!server->listen(QHostAddress::LocalHost, 0))
                    return;
                port = server->serverPort();
                QObject::connect(server, &QTcpServer::newConnection, m_context, [this, server] {
                    if (QTcpSocket *socket = server->nextPendingConnection())
                        serve(socket);
                    // Stops listening after the first connection; the socket already accepted is
                    // not affected.
                    server->close();
                });
            },
            Qt::BlockingQueuedConnection);
    return port;
}

void HostilePeer::connectTo(quint16 port)
{
    // Returns once the attempt has begun, not when it has succeeded: isConnected turns true later,
    // from serve.
    QMetaObject::invokeMethod(
            m_context,
            [this, port] {
                auto *socket = new QTcpSocket(m_context);
                QObject::connect(socket, &QTcpSocket::connected, m_context,
                                 [this, socket] { serve(socket); });
                socket->connectToHost(QHostAddress::LocalHost, port);
            },
            Qt::BlockingQueuedConnection);
}

void HostilePeer::serve(QTcpSocket *socket)
{
    m_socket = socket;
    // An accepted socket starts as a child of its server; one from connectTo belongs to the
    // context already.
    socket->setParent(m_context);
    m_connected = true;
    QObject::connect(socket, &QTcpSocket::disconnected, m_context, [this] { m_connected = false; });
    switch (m_behaviour) {
    case Drip:
        m_dripTimer = new QTimer(m_context);
        QObject::connect(m_dripTimer, &QTimer::timeout, m_context, [this] { drip(); });
        m_dripTimer->start(DripIntervalMs);
        break;
    case Garbage:
    case FrameFlood:
        // The first pump fills the queue, and each bytesWritten tops it up again.
        QObject::connect(socket, &QTcpSocket::bytesWritten, m_context, [this] { pump(); });
        pump();
        break;
    case Stall:
        break;
    }
}

void HostilePeer::pump()
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    while (m_socket->bytesToWrite() < FloodChunk) {
        const qint64 written = m_socket->write(m_pattern);
        if (written <= 0)
            return;
        // Counts bytes handed to the socket, of which some may still be queued.
        m_sent += written;
    }
}

void HostilePeer::drip()
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // The four header bytes are out after 600 ms, at one every 150 ms; from then on zeros follow
    // without end.
    const char byte = m_dripPos < DripHeader.size() ? DripHeader.at(m_dripPos) : '\0';
    ++m_dripPos;
    m_sent += m_socket->write(&byte, 1);
}
