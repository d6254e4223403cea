/*
 * Serves scripted register answers over real loopback sockets. Each accepted socket becomes a
 * child of this object and gets its own frame decoder and task buffer, while the script is shared
 * by all connections. Bytes go from the socket through the decoder into the buffer, whose answers
 * are encoded and written back to the same socket.
 */
#include "support/scriptedtcpregister.h"

#include "support/scriptedtaskbuffer.h"

#include "vornframe/frframedecoder.h"
#include "vornframe/frwire.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

ScriptedTcpRegister::ScriptedTcpRegister(std::shared_ptr<RegisterScript> script)
    : m_script(std::move(script))
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

quint16 ScriptedTcpRegister::listen()
{
    // With m_port still 0 the system picks a free port; later calls ask for the remembered one.
    // Calling this while listening just returns the current port.
    if (!m_server->isListening() && !m_server->listen(QHostAddress::LocalHost, m_port))
        return 0;
    m_port = m_server->serverPort();
    return m_port;
}

void ScriptedTcpRegister::kill(Ending ending)
{
    m_server->close();
    const QList<QTcpSocket *> sockets = findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets) {
        if (ending == Reset) {
            // Closing with a zero linger time resets the connection.
            const linger resetAtClose {1, 0};
            // The option must be set before abort, which gives up the descriptor.
            setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &resetAtClose,
                       sizeof resetAtClose);
        }
        socket->abort();
        socket->deleteLater();
    }
}

void ScriptedTcpRegister::setSilent(bool silent)
{
    m_silent = silent;
    if (silent)
        return;
    const QList<QTcpSocket *> sockets = findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets) {
        // The socket announced these bytes while the handler was ignoring them and may not do so
        // again, so the signal is repeated by hand.
        if (socket->bytesAvailable() > 0)
            Q_EMIT socket->readyRead();
    }
}

void ScriptedTcpRegister::serve(QTcpSocket *socket)
{
    ++m_connections;
    // kill and setSilent find the connections among this object's children.
    socket->setParent(this);
    // The register's side of this connection: its frames half read, its task buffer.
    auto decoder = std::make_shared<FrFrameDecoder>();
    // The handler below holds the decoder and buffer, so they live as long as the socket's
    // connection to it. The buffer keeps only a plain socket pointer, which avoids an ownership
    // cycle.
    auto buffer = std::make_shared<ScriptedTaskBuffer>(
            m_script, [socket](quint8 id, const QByteArray &data) {
                socket->write(FrWire::encodeFrame(id, data));
            });
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, decoder, buffer] {
        // The bytes stay unread in the socket, where setSilent(false) finds them.
        if (m_silent)
            return;
        const QList<FrFrameDecoder::Frame> frames = decoder->feed(socket->readAll());
        for (const FrFrameDecoder::Frame &frame : frames)
            buffer->take(frame.id, frame.data);
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}
