#pragma once

#include "qtkit/abstractworker.h"

#include <QPointer>

class QTcpServer;
class QTimer;

namespace core {

// Serves TCP clients of the register on the port of table 2 (row 1, field 91), read
// when the worker starts: clients of this computer only, or from the network as well
// when table 2 says so. A port that cannot be listened on is tried again.
class HostTcpWorker : public qtkit::AbstractWorker
{
    Q_OBJECT
public:
    static constexpr int DefaultRetryIntervalMs = 5000;
    // For tests.
    static void setRetryIntervalMs(int msecs);

    explicit HostTcpWorker(QObject *parent = nullptr);
    ~HostTcpWorker() override;

    bool doStart() override;
    bool doStop() override;

public slots:
    // A task is finished: its client learns it on the asynchronous channel.
    void taskProcessed(quint8 taskId);

private slots:
    void listen();
    void acceptClients();

private:
    QPointer<QTcpServer> m_server;
    QPointer<QTimer> m_retryTimer;
    bool m_failureReported = false;
};

} // namespace core
