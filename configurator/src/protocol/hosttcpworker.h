#pragma once

#include "protocol/frhostworker.h"

#include "vornframe/frframedecoder.h"

#include <QAbstractSocket>
#include <QList>
#include <QPair>
#include <QPointer>

class QTcpSocket;
class QTimer;

// The register over TCP at the address and port of the port settings. Each start makes
// one connection attempt, given up when it is not made within ProtocolTimings::noAnswerMs;
// a lost link stays down until the next start. A connection that cannot be made, and one
// that the register ends, is reported with its reason. Nothing is sent on a connection
// before RegisterPeerCheck has let it through: a program of another account that took the
// register's port never gets the connection password.
class HostTcpWorker : public FrHostWorker
{
    Q_OBJECT
public:
    // What the socket takes from the network before the worker has read it: a register
    // that floods the link is read in passes of this size, between which the worker's
    // queued calls (a send, a stop) run.
    static constexpr qint64 ReadBufferSize = 64 * 1024;

    explicit HostTcpWorker(QObject *parent = nullptr);
    ~HostTcpWorker() override;

    bool doStart() override;
    bool doStop() override;

public Q_SLOTS:
    void sendCommand(quint8 id, QByteArray cmdData) override;

private Q_SLOTS:
    void readyRead();
    void socketDisconnected();
    void sockeConnected();
    void socketError(QAbstractSocket::SocketError error);
    void connectTimeout();

protected:
    void cutLink() override;

private:
    bool createPort();
    void fail(LinkFailure::Kind kind);
    // Gives the socket up and frees it once it is done with, so that no reconnect leaves one
    // behind.
    void letGo(QTcpSocket *socket);

    QPointer<QTcpSocket> m_socket;
    // Whether the current socket has been connected, to a register that may be sent frames.
    bool m_connected = false;
    // Frames to send once it is.
    QList<QPair<quint8, QByteArray>> m_held;
    QTimer *m_connectTimer;
    // The frame that has begun on the current socket and not fully arrived yet.
    FrFrameDecoder m_decoder;
};
