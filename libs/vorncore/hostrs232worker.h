#pragma once

#include "qtkit/abstractworker.h"

#include <QPointer>
#include <QScopedPointer>
#include <QSerialPort>

class QTimer;

namespace core {

class HostLink;
class HostRsSettingsImp;

// Serves the register's host on a serial line. The port settings come from the
// settings object, asked anew at every opening; a port that cannot be opened, or that
// fails, is opened again later. The worker owns the settings object.
class HostRs232Worker : public qtkit::AbstractWorker
{
    Q_OBJECT
public:
    static constexpr int DefaultRetryIntervalMs = 15000;
    // For tests.
    static void setRetryIntervalMs(int msecs);

    explicit HostRs232Worker(HostRsSettingsImp *settings, QObject *parent = nullptr);
    ~HostRs232Worker() override;

    bool doStart() override;
    bool doStop() override;

Q_SIGNALS:
    // A client queued a task: the task worker need not wait for its next poll.
    void taskQueued();

public Q_SLOTS:
    // A task is finished: the client learns it on the asynchronous channel.
    void taskProcessed(quint8 taskId);

private Q_SLOTS:
    void openPort();
    void portFailed(QSerialPort::SerialPortError error);
    void reopenLater();

private:
    void closePort();

    QScopedPointer<HostRsSettingsImp> m_settings;
    // The client's tasks outlive a reopening of the port.
    HostLink *m_link;
    QPointer<QSerialPort> m_port;
    QPointer<QTimer> m_retryTimer;
    // The port whose failure has been logged, so that retries do not flood the log.
    QString m_reportedPort;
};

} // namespace core
