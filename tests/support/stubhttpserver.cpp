/*
 * Runs a loopback HTTP server, plain or TLS, that records each request and answers from replies
 * scripted per path or from its usual behaviour. Every accepted descriptor becomes a socket and
 * then a StubHttpConnection, which calls handle for each request it has read. The connections are
 * children of the listening server, so they can be counted and ended through it. Starting again
 * closes the previous server first, but recorded requests and scripts stay.
 */
#include "support/stubhttpserver.h"

#include "support/stubhttpconnection.h"

#include <QSslSocket>
#include <QTcpServer>

#include <functional>

namespace {

// Accepts connections and hands each socket, plain or with TLS started, to onSocket.
class StubTcpServer : public QTcpServer
{
public:
    std::function<QTcpSocket *(qintptr)> makeSocket;
    std::function<void(QTcpSocket *)> onSocket;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // A null socket means that setting it up failed, and no connection object is made.
        if (QTcpSocket *socket = makeSocket(descriptor))
            onSocket(socket);
    }
};

} // namespace

StubHttpServer::StubHttpServer(QObject *parent)
    : QObject(parent)
{ }

StubHttpServer::~StubHttpServer()
{
    close();
}

bool StubHttpServer::listen(quint16 port)
{
    m_tls = false;
    return startListening(port);
}

bool StubHttpServer::listenTls(const QSslCertificate &certificate, const QSslKey &key, quint16 port)
{
    if (!QSslSocket::supportsSsl()) {
        m_error = QStringLiteral("this Qt has no TLS");
        return false;
    }
    // The socket factory reads these members at each new connection, so they are set before
    // listening starts.
    m_tls = true;
    m_certificate = certificate;
    m_key = key;
    return startListening(port);
}

bool StubHttpServer::startListening(quint16 port)
{
    // The old server must let go of its port before the new one can bind the same number. If
    // listening then fails, m_server stays null.
    close();
    auto server = std::make_unique<StubTcpServer>();
    // The pointer stays valid when the unique_ptr is moved into m_server, since only ownership
    // changes hands.
    StubTcpServer *raw = server.get();
    raw->makeSocket = [this](qintptr descriptor) -> QTcpSocket * {
        if (!m_tls) {
            auto *socket = new QTcpSocket;
            socket->setSocketDescriptor(descriptor);
            return socket;
        }
        auto *socket = new QSslSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return nullptr;
        }
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        // This only starts the handshake, which goes on in the event loop; the connection later
        // reads decrypted bytes from the socket.
        socket->startServerEncryption();
        return socket;
    };
    raw->onSocket = [this, raw](QTcpSocket *socket) {
        new StubHttpConnection(
                socket, [this](const StubHttpRequest &request) { return handle(request); }, raw);
    };
    if (!server->listen(QHostAddress::LocalHost, port)) {
        m_error = server->errorString();
        return false;
    }
    m_port = server->serverPort();
    m_server = std::move(server);
    return true;
}

void StubHttpServer::close()
{
    if (!m_server)
        return;
    // Closing only stops new connections from coming in. Open ones are dropped one by one, and
    // reset then deletes the server with its children.
    m_server->close();
    const QList<StubHttpConnection *> connections
            = m_server->findChildren<StubHttpConnection *>(QString(), Qt::FindDirectChildrenOnly);
    for (StubHttpConnection *connection : connections)
        connection->drop();
    m_server.reset();
}

bool StubHttpServer::isListening() const
{
    return m_server && m_server->isListening();
}

int StubHttpServer::openConnections() const
{
    return m_server ? m_server->findChildren<StubHttpConnection *>(QString(),
                                                                   Qt::FindDirectChildrenOnly)
                              .size()
                    : 0;
}

void StubHttpServer::script(const QString &path, const StubHttpReply &reply)
{
    // Each scripted reply serves one request for its path, in the order added.
    m_scripts[path].append(reply);
}

QList<StubHttpRequest> StubHttpServer::requests(const QString &path) const
{
    if (path.isEmpty())
        return m_requests;
    QList<StubHttpRequest> matching;
    for (const StubHttpRequest &request : m_requests) {
        if (request.path == path)
            matching << request;
    }
    return matching;
}

int StubHttpServer::requestCount(const QString &path) const
{
    return requests(path).size();
}

bool StubHttpServer::refused(const StubHttpRequest &, StubHttpReply *) const
{
    // Nothing is refused here. When this check returns true, handle uses the reply it filled in
    // and leaves the path's scripted replies for later requests.
    return false;
}

StubHttpReply StubHttpServer::handle(const StubHttpRequest &request)
{
    // Recorded before the check, so refused requests are counted too.
    m_requests << request;
    StubHttpReply reply;
    if (!refused(request, &reply)) {
        QList<StubHttpReply> &queue = m_scripts[request.path];
        reply = queue.isEmpty() ? StubHttpReply::usual() : queue.takeFirst();
    }
    if (reply.asUsual) {
        // Only status and body are taken over; kind, delay and compression stay as scripted. A
        // usual reply turned into CutShort thus carries out the request and then sends its real
        // body under too large a length.
        const StubHttpReply usual = usualReply(request);
        reply.status = usual.status;
        reply.body = usual.body;
    }
    // Directly connected slots run before the connection has sent or even scheduled the reply.
    Q_EMIT requestHandled(request.path);
    return reply;
}
