#pragma once

#include <QHostAddress>
#include <QThread>

class QObject;

// A line to a TCP server that carries the server's answers late, as a broker that is
// overloaded or far away: what the client sends goes at once, what the server sends
// arrives delayMs after it was sent. In a thread of its own, so that it goes on while the
// test's thread waits; every connection made to it gets a line of its own.
//
//     SlowLink link(QHostAddress::LocalHost, brokerPort, 2500);
//     environment.set("RELAYD_ADDRESS", "127.0.0.1:" + QByteArray::number(link.port()));
class SlowLink
{
public:
    SlowLink(const QHostAddress &host, quint16 port, int delayMs);
    ~SlowLink();
    SlowLink(const SlowLink &) = delete;
    SlowLink &operator=(const SlowLink &) = delete;

    // The loopback port clients connect to.
    quint16 port() const { return m_port; }

private:
    QThread m_thread;
    // Lives in the line's thread and owns its server and sockets.
    QObject *m_context;
    quint16 m_port = 0;
};
