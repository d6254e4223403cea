#pragma once

#include "qtkit/abstractworker.h"

#include <QByteArray>

// A link to the register in a thread of its own: frames to send come in through
// sendCommand, received frames and the link state go out through the signals.
class FrHostWorker : public qtkit::AbstractWorker
{
    Q_OBJECT
public:
    using qtkit::AbstractWorker::AbstractWorker;

signals:
    void answerReceived(quint8 id, QByteArray data);
    void connectState(bool connected);

public slots:
    virtual void sendCommand(quint8 id, QByteArray cmdData) = 0;
};
