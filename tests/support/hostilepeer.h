#pragma once

#include <QByteArray>
#include <QPointer>
#include <QThread>

#include <atomic>

class QObject;
class QTcpServer;
class QTcpSocket;
class QTimer;

// The other end of a register link that misbehaves, in a thread of its own so that it
// goes on while the test's thread is busy or blocked. It plays the register (listen) or a
// register client (connectTo) and never reads what it is sent:
//
//     HostilePeer peer(HostilePeer::Drip);
//     FrPortSettings().setTcpPort(peer.listen());
//     ... connect, then disconnect while the frame drips in ...
class HostilePeer
{
public:
    enum Behaviour {
        // One byte every DripIntervalMs of a frame that never ends.
        Drip,
        // Bytes without a start byte, as fast as the line takes them.
        Garbage,
        // The frame given, over and over, as fast as the line takes it.
        FrameFlood,
        // Nothing at all.
        Stall,
    };
    static constexpr int DripIntervalMs = 150;

    explicit HostilePeer(Behaviour behaviour, const QByteArray &frame = QByteArray());
    ~HostilePeer();
    HostilePeer(const HostilePeer &) = delete;
    HostilePeer &operator=(const HostilePeer &) = delete;

    // Takes one connection on a free loopback port, which it returns.
    quint16 listen();
    void connectTo(quint16 port);

    bool isConnected() const { return m_connected; }
    qint64 bytesSent() const { return m_sent; }

private:
    void serve(QTcpSocket *socket);
    void pump();
    void drip();

    const Behaviour m_behaviour;
    const QByteArray m_pattern;
    QThread m_thread;
    // Lives in the peer's thread and owns the server, the socket and the timer.
    QObject *m_context;
    QPointer<QTcpSocket> m_socket;
    QTimer *m_dripTimer = nullptr;
    int m_dripPos = 0;
    std::atomic<bool> m_connected {false};
    std::atomic<qint64> m_sent {0};
};
