#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Reads one HTTP/1.x response from the bytes of a connection as they come: the status
// line, the headers and the body, whose end it finds by its length, its chunks or the
// end of the connection. Interim answers (1xx) are skipped. Bytes beyond the response
// are left alone; a connection carries one request at a time.
class HttpResponseParser
{
public:
    enum State { Incomplete, Complete, Malformed };

    // Beyond these a response is taken for garbage rather than kept in memory.
    static constexpr int MaxHeaderBytes = 64 * 1024;
    static constexpr qint64 MaxBodyBytes = 64 * 1024 * 1024;

    // Takes the next bytes of the connection.
    State feed(const QByteArray &bytes);
    // The connection has ended: a body that runs until then is complete; anything else
    // unfinished is not.
    State finish();

    State state() const { return m_state; }
    // Why the response is malformed.
    QString error() const { return m_error; }
    // Whether the headers of the final answer are in.
    bool hasHeaders() const { return m_phase > Headers; }
    // Whether any byte of the response came.
    bool hasStarted() const { return m_started; }
    int status() const { return m_status; }
    QByteArray reason() const { return m_reason; }
    // The headers in the order they came, names as the server wrote them.
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return m_headers; }
    // The body bytes that came since the last call, without the chunk framing.
    QByteArray takeBody();
    // Whether the connection may carry another request once the response is complete.
    bool keepAlive() const { return m_keepAlive; }

private:
    enum Phase { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };
    enum Framing { NoBody, Length, Chunked, UntilClose };

    State fail(const QString &why);
    // A line without its CRLF, or false when the buffer holds no whole line.
    bool takeLine(QByteArray &line);
    bool readStatusLine(const QByteArray &line);
    bool readHeaderLine(const QByteArray &line);
    // The headers are in: decides how the body ends.
    bool headersDone();
    QByteArray headerValue(const QByteArray &name) const;
    bool appendBody(const QByteArray &bytes);
    void parse();

    State m_state = Incomplete;
    Phase m_phase = StatusLine;
    Framing m_framing = NoBody;
    QString m_error;
    QByteArray m_buffer;
    int m_headerBytes = 0;
    bool m_started = false;
    bool m_http10 = false;
    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
    qint64 m_bodyBytes = 0;
    qint64 m_left = 0;
    bool m_keepAlive = false;
};
