/*
 * Relays TCP connections to a server and delays only the direction from server to client. A worker
 * thread runs a listening socket, and each accepted client gets a Line that pairs it with a new
 * connection to the server. Client bytes are forwarded as they come; server bytes are queued with
 * a due time and written when a single timer reaches it. The context object owns everything in
 * that thread, so it is created into it and deleted in it.
 */
#include "support/slowlink.h"

#include <QElapsedTimer>
#include <QQueue>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// One client's line: its socket, the server's, and what the server sent that is not due yet.
class Line : public QObject
{
public:
    Line(QTcpSocket *client, const QHostAddress &host, quint16 port, int delayMs, QObject *parent)
        : QObject(parent)
        , m_client(client)
        , m_server(new QTcpSocket(this))
        , m_delayMs(delayMs)
    {
        m_client->setParent(this);
        m_clock.start();
        m_due.setSingleShot(true);
        connect(&m_due, &QTimer::timeout, this, &Line::deliver);
        // Bytes that arrive while the server connection is still being made are buffered by
        // m_server.
        connect(m_client, &QTcpSocket::readyRead, this,
                [this] { m_server->write(m_client->readAll()); });
        connect(m_server, &QTcpSocket::readyRead, this, &Line::takeAnswer);
        connect(m_client, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        connect(m_server, &QTcpSocket::disconnected, this, [this] {
            // What the server said before it went still arrives, late.
            m_closing = true;
            // With nothing queued this closes the client at once; otherwise the last delivery
            // does.
            deliver();
        });
        m_server->connectToHost(host, port);
    }

private:
    void takeAnswer()
    {
        // Every chunk gets the same delay, so the queue is already in due order. With 2500 ms,
        // chunks read at 100 and 400 are due at 2600 and 2900; after sending the first at 2600 the
        // timer is set for another 300.
        m_answers.enqueue({m_clock.elapsed() + m_delayMs, m_server->readAll()});
        // A running timer already aims at the head of the queue; restarting it would make that
        // chunk later still.
        if (!m_due.isActive())
            m_due.start(m_delayMs);
    }
    void deliver()
    {
        while (!m_answers.isEmpty() && m_answers.head().first <= m_clock.elapsed())
            m_client->write(m_answers.dequeue().second);
        if (!m_answers.isEmpty()) {
            m_due.start(int(m_answers.head().first - m_clock.elapsed()));
            return;
        }
        // Reached only with an empty queue. The socket still sends what was written before it
        // closes, and its disconnected signal then deletes this line.
        if (m_closing)
            m_client->disconnectFromHost();
    }

    QTcpSocket *m_client;
    QTcpSocket *m_server;
    const int m_delayMs;
    QElapsedTimer m_clock;
    QTimer m_due;
    QQueue<QPair<qint64, QByteArray>> m_answers;
    bool m_closing = false;
};

} // namespace

SlowLink::SlowLink(const QHostAddress &host, quint16 port, int delayMs)
    : m_context(new QObject)
{
    m_context->moveToThread(&m_thread);
    m_thread.start();
    // Blocking until the lambda has run means m_port is set before the constructor returns, and
    // port() can read it without a lock. It stays 0 when listening fails.
    QMetaObject::invokeMethod(
            m_context,
            [this, host, port, delayMs] {
                auto *server = new QTcpServer(m_context);
                if (!server->listen(QHostAddress::LocalHost, 0))
                    return;
                m_port = server->serverPort();
                QObject::connect(server, &QTcpServer::newConnection, m_context,
                                 [this, server, host, port, delayMs] {
                                     while (QTcpSocket *client = server->nextPendingConnection())
                                         new Line(client, host, port, delayMs, m_context);
                                 });
            },
            Qt::BlockingQueuedConnection);
}

SlowLink::~SlowLink()
{
    QObject *context = m_context;
    // Sockets and timers must be deleted in the thread they belong to, and before its event loop
    // quits. The blocking call would deadlock if the destructor ran in that same thread.
    QMetaObject::invokeMethod(
            context, [context] { delete context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}
