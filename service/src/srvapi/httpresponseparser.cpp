/*
 * Parses one HTTP/1.x response that arrives in pieces of any size. feed() appends to m_buffer and
 * runs parse(), which moves through the phases, taking whole lines or body bytes off the front of
 * the buffer until it needs more. After the headers, headersDone() decides how the end of the body
 * is found. finish() reports the end of the connection, which completes just a body that runs
 * until the close. Once the state is Complete or Malformed, further input is ignored.
 */
#include "srvapi/httpresponseparser.h"

#include <cctype>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// An empty text fails, so an empty length or chunk size is not taken for a number. The cast to
// uchar is needed because the <cctype> functions are undefined for negative values, which a plain
// char can have.
bool allOf(const QByteArray &text, int (*isAllowed)(int))
{
    for (const char c : text) {
        if (!isAllowed(uchar(c)))
            return false;
    }
    return !text.isEmpty();
}

// The comma-separated tokens of a header value, in lower case.
QList<QByteArray> tokens(const QByteArray &value)
{
    QList<QByteArray> list;
    for (const QByteArray &token : value.split(','))
        list << token.trimmed().toLower();
    return list;
}

} // namespace

HttpResponseParser::State HttpResponseParser::feed(const QByteArray &bytes)
{
    if (m_state != Incomplete || bytes.isEmpty())
        return m_state;
    m_started = true;
    m_buffer += bytes;
    parse();
    return m_state;
}

HttpResponseParser::State HttpResponseParser::finish()
{
    if (m_state != Incomplete)
        return m_state;
    // Without a length or chunks the close is the normal end of the body. In any other phase it
    // cuts the response short.
    if (m_phase == Body && m_framing == UntilClose) {
        m_phase = Done;
        m_state = Complete;
        return m_state;
    }
    return fail(QStringLiteral("the connection ended before the response did"));
}

QByteArray HttpResponseParser::takeBody()
{
    // The swap leaves m_body empty, so each byte is handed out once. m_bodyBytes keeps its count,
    // and the size limit still covers the whole response.
    QByteArray body;
    body.swap(m_body);
    return body;
}

HttpResponseParser::State HttpResponseParser::fail(const QString &why)
{
    m_state = Malformed;
    m_error = why;
    // After an error nobody knows where the next response would start, so the connection cannot be
    // used again.
    m_keepAlive = false;
    m_buffer.clear();
    return m_state;
}

// Takes one line without its ending. False means either that the line is not complete yet, with
// the buffer untouched, or that fail() was called; m_state tells which.
bool HttpResponseParser::takeLine(QByteArray &line)
{
    const int end = m_buffer.indexOf('\n');
    if (end < 0) {
        // Without this limit a line that does not end would let the buffer grow forever.
        if (m_buffer.size() > MaxHeaderBytes)
            fail(QStringLiteral("a line of the response is too long"));
        return false;
    }
    // Chunk size lines come between body bytes and do not add up.
    if (m_phase == StatusLine || m_phase == Headers || m_phase == Trailers) {
        // The sum is not reset between an interim answer and the final one, so a long run of
        // interim answers also ends at the limit.
        m_headerBytes += end + 1;
        if (m_headerBytes > MaxHeaderBytes) {
            fail(QStringLiteral("the response's headers are too long"));
            return false;
        }
    }
    // Both CRLF and a bare LF end a line. In "OK\r\n" the LF is at 3 and the CR at 2, so two
    // characters are kept.
    line = m_buffer.left(end > 0 && m_buffer.at(end - 1) == '\r' ? end - 1 : end);
    m_buffer.remove(0, end + 1);
    return true;
}

bool HttpResponseParser::readStatusLine(const QByteArray &line)
{
    // HTTP/1.x SP 3DIGIT [SP reason]
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || (line.at(7) != '0' && line.at(7) != '1')
        || line.at(8) != ' ')
        return false;
    bool ok = false;
    const QByteArray code = line.mid(9, 3);
    m_status = code.toInt(&ok);
    // toInt() would accept a sign, as in "+20"; the test of the first digit rules that out and
    // limits the code to 100 to 599.
    if (!ok || code.at(0) < '1' || code.at(0) > '5' || (line.size() > 12 && line.at(12) != ' '))
        return false;
    m_http10 = line.at(7) == '0';
    m_reason = line.mid(13);
    // Headers of an interim answer must not mix with those of the final one.
    m_headers.clear();
    return true;
}

bool HttpResponseParser::readHeaderLine(const QByteArray &line)
{
    // The line must not be empty; parse() takes an empty one as the end of the headers.
    if (isBlank(line.at(0))) {
        // An obsolete continuation line belongs to the header before it.
        if (m_headers.isEmpty())
            return false;
        m_headers.last().second += ' ' + line.trimmed();
        return true;
    }
    const int colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    const QByteArray name = line.left(colon);
    // A blank in the name, as in "Content-Length : 5", makes the header malformed, so it cannot
    // slip past the lookups by name.
    for (const char c : name) {
        if (isBlank(c))
            return false;
    }
    m_headers.append({name, line.mid(colon + 1).trimmed()});
    return true;
}

QByteArray HttpResponseParser::headerValue(const QByteArray &name) const
{
    QByteArray value;
    for (const auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Repeated headers are joined into one comma-separated list, which tokens() can split
        // again.
        if (!value.isEmpty())
            value += ", ";
        value += header.second;
    }
    return value;
}

bool HttpResponseParser::headersDone()
{
    const QList<QByteArray> connection = tokens(headerValue("Connection"));
    // HTTP/1.1 keeps the connection unless told to close it; HTTP/1.0 closes it unless told to
    // keep it.
    m_keepAlive = m_http10 ? connection.contains("keep-alive") : !connection.contains("close");

    const QByteArray transfer = headerValue("Transfer-Encoding").trimmed();
    // These two statuses have no body, whatever their headers say. Next comes the transfer coding,
    // which makes any Content-Length ignored.
    if (m_status == 204 || m_status == 304) {
        m_framing = NoBody;
    } else if (!transfer.isEmpty()) {
        // Any other coding than chunked last leaves only the end of the connection.
        m_framing = tokens(transfer).constLast() == "chunked" ? Chunked : UntilClose;
    } else {
        bool found = false;
        for (const auto &header : qAsConst(m_headers)) {
            if (header.first.compare("Content-Length", Qt::CaseInsensitive) != 0)
                continue;
            // Digits only, because toLongLong() would also take a sign; a number too big for it
            // clears ok.
            bool ok = allOf(header.second, std::isdigit);
            const qint64 length = ok ? header.second.toLongLong(&ok) : -1;
            // Repeated lengths pass when they agree: 5 and 5 is fine, 5 and 6 is not, as the end
            // of the body would be in doubt.
            if (!ok || (found && length != m_left)) {
                fail(QStringLiteral("the response's length is not clear"));
                return false;
            }
            found = true;
            m_left = length;
        }
        if (m_left > MaxBodyBytes) {
            fail(QStringLiteral("the response is too large"));
            return false;
        }
        // A length of 0 counts as no body: the Body phase would wait for bytes that do not come.
        m_framing = !found ? UntilClose : m_left > 0 ? Length : NoBody;
    }
    if (m_framing == UntilClose)
        m_keepAlive = false;
    switch (m_framing) {
    case NoBody:
        m_phase = Done;
        break;
    case Chunked:
        m_phase = ChunkSize;
        break;
    case Length:
    case UntilClose:
        m_phase = Body;
        break;
    }
    return true;
}

bool HttpResponseParser::appendBody(const QByteArray &bytes)
{
    // Counted as the bytes arrive, since chunked bodies and those ended by the close announce no
    // total.
    m_bodyBytes += bytes.size();
    if (m_bodyBytes > MaxBodyBytes) {
        fail(QStringLiteral("the response is too large"));
        return false;
    }
    m_body += bytes;
    return true;
}

void HttpResponseParser::parse()
{
    QByteArray line;
    // Each turn uses up input, changes the phase or returns, so the loop cannot spin on an
    // unchanged buffer.
    while (m_state == Incomplete) {
        switch (m_phase) {
        case StatusLine:
            if (!takeLine(line)) {
                // Garbage is known as such before its line ends, if it ever does.
                static const QByteArray start = "HTTP/1.";
                // Compares as much as has arrived: "HT" may still become a response, "<h" fails at
                // once.
                const int known = qMin(m_buffer.size(), start.size());
                if (m_state == Incomplete && m_buffer.left(known) != start.left(known))
                    fail(QStringLiteral("not an HTTP response"));
                return;
            }
            if (!readStatusLine(line)) {
                fail(QStringLiteral("not an HTTP response"));
                return;
            }
            m_phase = Headers;
            break;
        case Headers:
            if (!takeLine(line))
                return;
            if (!line.isEmpty()) {
                if (!readHeaderLine(line)) {
                    fail(QStringLiteral("a header of the response is malformed"));
                    return;
                }
            } else if (m_status == 101) {
                // Tested before the other codes below 200, which are skipped as interim answers.
                fail(QStringLiteral("the server switched protocols unasked"));
                return;
            } else if (m_status < 200) {
                // An interim answer: the final one follows.
                m_phase = StatusLine;
            } else if (!headersDone()) {
                return;
            }
            break;
        case Body: {
            if (m_buffer.isEmpty())
                return;
            // Bytes beyond the announced length stay in the buffer and do not get into the body.
            const qint64 take
                    = m_framing == Length ? qMin<qint64>(m_left, m_buffer.size()) : m_buffer.size();
            if (!appendBody(m_buffer.left(int(take))))
                return;
            m_buffer.remove(0, int(take));
            if (m_framing == Length) {
                m_left -= take;
                if (m_left == 0)
                    m_phase = Done;
            }
            break;
        }
        case ChunkSize: {
            if (!takeLine(line))
                return;
            const int extension = line.indexOf(';');
            const QByteArray size = (extension < 0 ? line : line.left(extension)).trimmed();
            // Fifteen hex digits are 60 bits and fit qint64. "1a;name=x" gives "1a", which is 26;
            // a sign or "0x" fails the digit test.
            bool ok = size.size() <= 15 && allOf(size, std::isxdigit);
            m_left = ok ? size.toLongLong(&ok, 16) : -1;
            if (!ok) {
                fail(QStringLiteral("a chunk of the response is malformed"));
                return;
            }
            // A chunk of size 0 is the last one and has no data; trailer lines may follow.
            m_phase = m_left == 0 ? Trailers : ChunkData;
            break;
        }
        case ChunkData: {
            if (m_buffer.isEmpty())
                return;
            const qint64 take = qMin<qint64>(m_left, m_buffer.size());
            if (!appendBody(m_buffer.left(int(take))))
                return;
            m_buffer.remove(0, int(take));
            m_left -= take;
            if (m_left == 0)
                m_phase = ChunkEnd;
            break;
        }
        case ChunkEnd:
            if (!takeLine(line))
                return;
            // The line break after the data has to come at once. Anything before it means that the
            // chunk was longer than its size said.
            if (!line.isEmpty()) {
                fail(QStringLiteral("a chunk of the response is malformed"));
                return;
            }
            m_phase = ChunkSize;
            break;
        case Trailers:
            if (!takeLine(line))
                return;
            // Trailer lines are dropped unread, though they count towards the header limit; the
            // empty line ends the response.
            if (line.isEmpty())
                m_phase = Done;
            break;
        case Done:
            // Reached within the same feed() call that brought the last byte, as the loop goes
            // round once more.
            m_state = Complete;
            return;
        }
    }
}
