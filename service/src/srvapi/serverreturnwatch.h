#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;

// Watches, while the remote fiscal server takes no connections, for it to take them
// again, so that the checks waiting for it go out as soon as it is back instead of at the
// end of a long back-off. It only knocks: a TCP connection, closed as soon as it is made,
// with no request and no line in anyone's log, so it can knock every half second. How
// often it knocks and how long a knock waits are ServerTimings.
class ServerReturnWatch : public QObject
{
    Q_OBJECT
public:
    struct Endpoint
    {
        QString host;
        quint16 port = 0;
    };

    explicit ServerReturnWatch(QObject *parent = nullptr);
    ~ServerReturnWatch() override;

    // Starts knocking at these endpoints, which took no connection a moment ago; a watch
    // that runs already starts over.
    void start(const QList<Endpoint> &endpoints);
    void stop();
    bool isActive() const { return !m_endpoints.isEmpty(); }

Q_SIGNALS:
    // An endpoint took a connection; the watch has stopped.
    void returned();

private:
    void knock();
    void answer(QTcpSocket *socket, bool open);
    void dropSockets();

    QList<Endpoint> m_endpoints;
    QList<QTcpSocket *> m_sockets;
    QTimer *m_next;
    QTimer *m_giveUp;
};
