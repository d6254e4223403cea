#pragma once

#include "protocol/frhostworker.h"

#include <QPointer>

class QTcpSocket;

// The register over TCP at the address and port of the port settings. Each start makes
// one connection attempt; a lost link stays down until the next start.
class HostTcpWorker : public FrHostWorker
{
    Q_OBJECT
public:
    explicit HostTcpWorker(QObject *parent = nullptr);
    ~HostTcpWorker() override;

    bool doStart() override;
    bool doStop() override;

public slots:
    void sendCommand(quint8 id, QByteArray cmdData) override;

private slots:
    void readyRead();
    void socketDisconnected();
    void sockeConnected();

private:
    bool createPort();

    QPointer<QTcpSocket> m_socket;
};
