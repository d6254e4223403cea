#pragma once

#include "qtkit/abstractworker.h"

#include <QByteArray>

#include <memory>

class FrAnswerBacklog;

// A link to the register in a thread of its own: frames to send come in through
// sendCommand, received frames and the link state go out through the signals.
class FrHostWorker : public qtkit::AbstractWorker
{
    Q_OBJECT
public:
    using qtkit::AbstractWorker::AbstractWorker;

    // Bounds what the link hands on: whoever takes answerReceived releases each frame
    // there. Set before the worker's thread starts; without one nothing is bounded.
    void setBacklog(std::shared_ptr<FrAnswerBacklog> backlog);

Q_SIGNALS:
    void answerReceived(quint8 id, QByteArray data);
    void connectState(bool connected);
    // The register sent more than its taker could keep up with; the link is dropped.
    void overloaded();

public Q_SLOTS:
    virtual void sendCommand(quint8 id, QByteArray cmdData) = 0;

protected:
    // Hands a received frame on. False when too many wait to be taken: the link has then
    // been dropped and nothing more is to be read.
    bool deliverAnswer(quint8 id, const QByteArray &data);
    // Ends the link at once, whatever is still on its way.
    virtual void cutLink();

private:
    std::shared_ptr<FrAnswerBacklog> m_backlog;
};
