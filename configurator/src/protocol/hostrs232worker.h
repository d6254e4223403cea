#pragma once

#include "protocol/frhostworker.h"

#include "vornframe/frframedecoder.h"

#include <QPointer>

class QSerialPort;
class QTimer;

// The register over the serial port of the port settings. A port that does not open is
// reported with its reason and tried again every reopen interval (ProtocolTimings); the
// link counts as up from the first valid frame after each opening.
class HostRs232Worker : public FrHostWorker
{
    Q_OBJECT
public:
    explicit HostRs232Worker(QObject *parent = nullptr);
    ~HostRs232Worker() override;

    bool doStart() override;
    bool doStop() override;
    // The port's name.
    QString place() const override;

Q_SIGNALS:
    // The port has opened; the owner asks the register for its device type, whose answer
    // brings the link up.
    void portOpened();

public Q_SLOTS:
    void restart();
    void sendCommand(quint8 id, QByteArray cmdData) override;

private Q_SLOTS:
    void readyRead();

private:
    bool createPort();
    void closePort();

    QPointer<QSerialPort> m_port;
    // The frame that has begun since the port opened and not fully arrived yet.
    FrFrameDecoder m_decoder;
    QPointer<QTimer> m_reopenTimer;
    bool m_firstFrame = false;
    // ProtocolTimings' when the worker was made.
    int m_reopenIntervalMs;
};
