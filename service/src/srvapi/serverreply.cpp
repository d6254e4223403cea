/*
 * Carries one POST over a socket and presents the answer as a QNetworkReply. The constructor
 * builds the whole request and queues start, which takes the manager's kept connection or opens a
 * new one and then sends. Incoming bytes go through the parser in readAnswer: headers become reply
 * attributes, the body gathers in m_data until the caller reads it. The reply ends once, in
 * complete or in fail, and both let go of the socket before they signal. A null m_socket or a
 * finished reply makes the socket's slots do nothing.
 */
#include "srvapi/serverreply.h"

#include "srvapi/serveraccessmanager.h"

#include <QMetaObject>
#include <QSslSocket>

#include <cstring>

namespace {

constexpr int HttpPort = 80;
constexpr int HttpsPort = 443;

bool isHttps(const QUrl &url)
{
    return url.scheme() == QLatin1String("https");
}

// What Qt's own replies report for an HTTP error status.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        // Statuses without a case of their own: 502 gives UnknownServerError, 422 gives
        // UnknownContentError. complete asks only for 400 and above.
        return status > 500 ? QNetworkReply::UnknownServerError
                            : QNetworkReply::UnknownContentError;
    }
}

QNetworkReply::NetworkError errorOfSocket(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// Set by the client itself, not taken over from the request.
bool isFramingHeader(const QByteArray &name)
{
    // requestBytes writes Host and Content-Length itself, so a copy from the request would send
    // them twice. The other two are left out altogether: HTTP/1.1 keeps a connection open by
    // default, and the body goes out whole with its length known.
    for (const char *own : {"Host", "Content-Length", "Connection", "Transfer-Encoding"}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

ServerReply::ServerReply(ServerAccessManager *manager, const QNetworkRequest &request,
                         const QByteArray &body)
    : QNetworkReply(manager)
    , m_manager(manager)
    , m_request(requestBytes(request, body))
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::PostOperation);
    // Unbuffered, so that reads go straight to readData and m_data stays the one store of unread
    // body.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QMetaObject::invokeMethod(this, &ServerReply::start, Qt::QueuedConnection);
}

// Signals are cut first, since abort emits disconnected and would call into a reply that is being
// destroyed.
ServerReply::~ServerReply()
{
    // The connection goes with the reply, its child.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

// Ends the reply before it returns: errorOccurred and finished are emitted from within this call.
// A finished reply keeps its result.
void ServerReply::abort()
{
    if (isFinished())
        return;
    fail(OperationCanceledError, tr("Operation canceled"));
}

qint64 ServerReply::bytesAvailable() const
{
    return m_data.size() + QNetworkReply::bytesAvailable();
}

// An empty m_data means 0 while more may come and -1 once the reply is finished, which is how
// QIODevice tells a pause from the end. With 3000 bytes waiting and a maxSize of 1024, the first
// 1024 are handed out and 1976 stay for the next read.
qint64 ServerReply::readData(char *data, qint64 maxSize)
{
    if (m_data.isEmpty())
        return isFinished() ? -1 : 0;
    const int count = int(qMin<qint64>(maxSize, m_data.size()));
    std::memcpy(data, m_data.constData(), size_t(count));
    m_data.remove(0, count);
    return count;
}

QByteArray ServerReply::requestBytes(const QNetworkRequest &request, const QByteArray &body)
{
    const QUrl url = request.url();
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without brackets, but the Host header needs them to tell the address
    // from the port: "::1" with port 8080 becomes "[::1]:8080". A default port is left out, so
    // https with 443 names the host alone, while http with 443 names both.
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port();
    if (port != -1 && port != (isHttps(url) ? HttpsPort : HttpPort))
        host += ':' + QByteArray::number(port);

    QByteArray bytes = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const QByteArray &name : request.rawHeaderList()) {
        if (!isFramingHeader(name))
            bytes += name + ": " + request.rawHeader(name) + "\r\n";
    }
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    bytes += body;
    return bytes;
}

void ServerReply::start()
{
    // The caller may have aborted between the constructor and this queued call.
    if (isFinished())
        return;
    m_socket = m_manager ? m_manager->takeConnection(url()) : nullptr;
    m_reused = m_socket != nullptr;
    if (!m_socket) {
        connectToServer();
        return;
    }
    // The socket still belongs to the manager; the destructor counts on it being a child of the
    // reply. It is connected already, so no signal will trigger send and it is called directly
    // below.
    m_socket->setParent(this);
    connect(m_socket, &QIODevice::readyRead, this, &ServerReply::readAnswer);
    connect(m_socket, &QAbstractSocket::disconnected, this, &ServerReply::connectionEnded);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &ServerReply::socketFailed);
    send();
}

void ServerReply::connectToServer()
{
    const bool tls = isHttps(url());
    m_socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
    // The option only takes once there is a connection.
    connect(m_socket, &QAbstractSocket::connected, this,
            [this] { m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    connect(m_socket, &QIODevice::readyRead, this, &ServerReply::readAnswer);
    connect(m_socket, &QAbstractSocket::disconnected, this, &ServerReply::connectionEnded);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &ServerReply::socketFailed);
    const quint16 port = quint16(url().port(tls ? HttpsPort : HttpPort));
    if (!tls) {
        // Slots run in the order they were connected, so the no-delay option is set before send
        // writes the request.
        connect(m_socket, &QAbstractSocket::connected, this, &ServerReply::send);
        m_socket->connectToHost(url().host(), port);
        return;
    }
    auto *socket = static_cast<QSslSocket *>(m_socket);
    // TLS errors are never ignored: the socket fails the handshake on them.
    socket->setSslConfiguration(request().sslConfiguration());
    // Waits for the handshake, not just for the connection.
    connect(socket, &QSslSocket::encrypted, this, &ServerReply::send);
    socket->connectToHostEncrypted(url().host(), port);
}

// m_request is left intact, because a replaced connection has to send the same bytes again.
void ServerReply::send()
{
    if (m_socket && !isFinished())
        m_socket->write(m_request);
}

void ServerReply::readAnswer()
{
    if (!m_socket || isFinished())
        return;
    const bool hadHeaders = m_parser.hasHeaders();
    const HttpResponseParser::State state = m_parser.feed(m_socket->readAll());
    if (state == HttpResponseParser::Malformed) {
        fail(ProtocolFailure, tr("The server's answer is not HTTP: %1").arg(m_parser.error()));
        return;
    }
    // Headers are published before readyRead, so a slot that reads the body already finds the
    // status and the headers.
    if (!hadHeaders && m_parser.hasHeaders())
        takeHeaders();
    const QByteArray body = m_parser.takeBody();
    if (!body.isEmpty()) {
        m_data += body;
        Q_EMIT readyRead();
    }
    if (state == HttpResponseParser::Complete)
        complete();
}

// The end of the connection has three outcomes. A reused connection that brought nothing is
// replaced, and m_reused is cleared so that this happens only once. Otherwise the parser decides
// whether the close completes the answer; if not, the reply fails.
void ServerReply::connectionEnded()
{
    if (!m_socket || isFinished())
        return;
    // What is still in the socket belongs to the answer.
    readAnswer();
    if (isFinished())
        return;
    if (m_reused && !m_parser.hasStarted()) {
        // The server let the kept connection go before this request reached it.
        releaseSocket(false);
        m_reused = false;
        connectToServer();
        return;
    }
    if (m_parser.finish() == HttpResponseParser::Complete) {
        complete();
        return;
    }
    fail(RemoteHostClosedError, tr("The server closed the connection before its answer was whole"));
}

// A remote close is not yet a failure, as the answer may be whole, so connectionEnded judges it.
// The same goes for whatever error hits a reused connection before the answer starts: it leads to
// a new connection instead of a failed reply.
void ServerReply::socketFailed(QAbstractSocket::SocketError error)
{
    if (!m_socket || isFinished())
        return;
    if (error == QAbstractSocket::RemoteHostClosedError || (m_reused && !m_parser.hasStarted())) {
        connectionEnded();
        return;
    }
    fail(errorOfSocket(error), m_socket->errorString());
}

// Names are compared without case and keep the spelling and place of their first appearance: "X-A:
// 1" followed by "x-a: 2" is reported as "X-A: 1, 2".
void ServerReply::takeHeaders()
{
    QList<QByteArray> names;
    QHash<QByteArray, QByteArray> values;
    for (const auto &header : m_parser.headers()) {
        const QByteArray key = header.first.toLower();
        if (!values.contains(key)) {
            names << header.first;
            values.insert(key, header.second);
        } else {
            // As Qt joins repeated headers.
            values[key] += ", " + header.second;
        }
    }
    for (const QByteArray &name : qAsConst(names))
        setRawHeader(name, values.value(name.toLower()));
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, m_parser.status());
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, m_parser.reason());
    setAttribute(QNetworkRequest::ConnectionEncryptedAttribute, isHttps(url()));
    Q_EMIT metaDataChanged();
}

// The connection goes back first, so that a POST started from a slot of finished can already take
// it. An error status still leaves its body in m_data for the caller to read. A redirect is not
// followed; it finishes as a plain answer without an error.
void ServerReply::complete()
{
    releaseSocket(m_parser.keepAlive());
    const int status = m_parser.status();
    if (status >= 400) {
        const NetworkError code = errorOfStatus(status);
        setError(code, tr("Error transferring %1 - server replied: %2")
                               .arg(url().toString(), QString::fromLatin1(m_parser.reason())));
        Q_EMIT errorOccurred(code);
    }
    setFinished(true);
    Q_EMIT finished();
}

// The connection is never kept here, since the rest of a broken or canceled answer could still
// arrive on it and be read as the answer to the next request.
void ServerReply::fail(NetworkError code, const QString &text)
{
    releaseSocket(false);
    setError(code, text);
    Q_EMIT errorOccurred(code);
    setFinished(true);
    Q_EMIT finished();
}

// m_socket is cleared and the signals are cut before abort, which would otherwise report a
// disconnection to connectionEnded. Bytes left over after a complete answer rule out keeping the
// connection, because they would put the next request out of step.
void ServerReply::releaseSocket(bool keep)
{
    if (!m_socket)
        return;
    QAbstractSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    if (keep && m_manager && socket->state() == QAbstractSocket::ConnectedState
        && socket->bytesAvailable() == 0) {
        m_manager->keepConnection(url(), socket);
        return;
    }
    socket->abort();
    // Not deleted at once: its own signal may be what brought us here.
    socket->setParent(nullptr);
    socket->deleteLater();
}
