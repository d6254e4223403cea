#pragma once

#include "support/stubhttpreply.h"
#include "support/stubhttprequest.h"

#include <QObject>

#include <functional>

class QTcpSocket;

// One client connection of a stub HTTP server, plain or TLS: reads the requests one at
// a time, hands each to the server and sends back what the server makes of it. It
// deletes itself when the client goes away.
class StubHttpConnection : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<StubHttpReply(const StubHttpRequest &)>;

    // Takes the socket over.
    StubHttpConnection(QTcpSocket *socket, Handler handler, QObject *parent = nullptr);

    // Ends the connection at once, answered or not.
    void drop();

    // Requests larger than this are refused.
    static constexpr int MaxRequestBytes = 4 * 1024 * 1024;

private:
    void readRequests();
    // True and the request taken out of the buffer when a whole one is there.
    bool takeRequest(StubHttpRequest &request);
    void reply(const StubHttpReply &reply);
    void refuse(int status);

    QTcpSocket *m_socket;
    Handler m_handler;
    QByteArray m_buffer;
    // A request is being answered (perhaps later); the next one waits.
    bool m_busy = false;
    bool m_silent = false;
};
