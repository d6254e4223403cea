/*
 * Reads HTTP requests from one socket, passes each to the handler and writes the reply it gets,
 * with optional delay, compression or simulated failure. Incoming bytes collect in m_buffer, and
 * takeRequest cuts one complete request off the front. m_busy keeps the answers in request order,
 * while m_silent ends parsing for good once the connection has been dropped, hung, cut short or
 * refused. Socket and connection go together, because the socket is made a child and its
 * disconnection deletes this object.
 */
#include "support/stubhttpconnection.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <zlib.h>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray gzip(const QByteArray &data)
{
    z_stream stream {};
    // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY)
        != Z_OK)
        return QByteArray();
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH completes the
    // stream; the buffer is then trimmed to the bytes written.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

StubHttpConnection::StubHttpConnection(QTcpSocket *socket, Handler handler, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_handler(std::move(handler))
{
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &StubHttpConnection::readRequests);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    // Bytes may have arrived before readyRead was connected, so they are looked for once here. The
    // handler can therefore run within the constructor.
    readRequests();
}

void StubHttpConnection::drop()
{
    m_silent = true;
    m_socket->abort();
    // Deletion is deferred because drop can be reached from readRequests through reply, with this
    // object still in use.
    deleteLater();
}

void StubHttpConnection::readRequests()
{
    // Bytes are collected even while an answer is pending, so a request sent early is kept for its
    // turn.
    m_buffer += m_socket->readAll();
    if (m_busy || m_silent)
        return;
    StubHttpRequest request;
    if (!takeRequest(request))
        return;
    // Set before the handler runs, so that a nested readyRead only adds to the buffer.
    m_busy = true;
    const StubHttpReply answer = m_handler(request);
    // Passing this as context cancels the pending reply if the connection is deleted first.
    if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, this, [this, answer] { reply(answer); });
    else
        reply(answer);
}

bool StubHttpConnection::takeRequest(StubHttpRequest &request)
{
    const int headerEnd = m_buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        // This bounds a header that never ends; the body is bounded by its announced length
        // further down.
        if (m_buffer.size() > MaxRequestBytes)
            refuse(413);
        return false;
    }
    // Splitting at the line feed leaves a carriage return on each line, which trimmed removes.
    const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3) {
        refuse(400);
        return false;
    }
    QMap<QByteArray, QByteArray> headers;
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        // Lines without a name before a colon are skipped, and a repeated header keeps its last
        // value.
        if (colon > 0)
            headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                           lines.at(i).mid(colon + 1).trimmed());
    }
    // A missing length means no body; one that is not a number is refused like one that is too
    // large.
    bool lengthOk = true;
    const int length = headers.contains("content-length")
                               ? headers.value("content-length").toInt(&lengthOk)
                               : 0;
    if (!lengthOk || length < 0 || length > MaxRequestBytes) {
        refuse(413);
        return false;
    }
    // The blank line takes four bytes. For "POST /a HTTP/1.1" with only "Content-Length: 2",
    // headerEnd is 35, the body starts at 39 and the request is whole at 41 bytes.
    const int bodyStart = headerEnd + 4;
    // Nothing has been removed yet, so the header is parsed again when more bytes come.
    if (m_buffer.size() < bodyStart + length)
        return false;

    const QUrl target(QString::fromUtf8(requestLine.at(1)));
    request.method = requestLine.at(0);
    request.path = target.path();
    request.query = QUrlQuery(target).queryItems(QUrl::FullyDecoded);
    request.headers = headers;
    request.body = m_buffer.mid(bodyStart, length);
    // What remains is the start of the next request.
    m_buffer.remove(0, bodyStart + length);
    return true;
}

void StubHttpConnection::reply(const StubHttpReply &reply)
{
    switch (reply.kind) {
    case StubHttpReply::Drop:
        drop();
        return;
    case StubHttpReply::Hang:
        // m_busy stays set as well, so no later request is answered.
        m_silent = true;
        return;
    case StubHttpReply::Answer:
    case StubHttpReply::CutShort:
        break;
    }
    const QByteArray body = reply.gzip ? gzip(reply.body) : reply.body;
    // A cut-short body of 10 bytes is announced as 74, leaving the client waiting for 64 more. The
    // length counts compressed bytes when gzip is on.
    const int announced = body.size() + (reply.kind == StubHttpReply::CutShort ? 64 : 0);
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                       + reasonPhrase(reply.status) + "\r\n";
    bytes += "Content-Type: application/json\r\n";
    if (reply.gzip)
        bytes += "Content-Encoding: gzip\r\n";
    bytes += "Content-Length: " + QByteArray::number(announced) + "\r\n\r\n";
    bytes += body;
    m_socket->write(bytes);
    if (reply.kind == StubHttpReply::CutShort) {
        m_silent = true;
        return;
    }
    m_busy = false;
    // A request already in the buffer may bring no further readyRead. Going through the event loop
    // avoids recursion when several are waiting.
    if (!m_buffer.isEmpty())
        QTimer::singleShot(0, this, &StubHttpConnection::readRequests);
}

void StubHttpConnection::refuse(int status)
{
    m_silent = true;
    const QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
                             + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    m_socket->write(bytes);
    // The socket sends the pending answer before it closes.
    m_socket->disconnectFromHost();
}
