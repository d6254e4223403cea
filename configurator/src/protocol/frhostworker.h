#pragma once

#include "protocol/linkfailure.h"

#include "qtkit/abstractworker.h"

#include <QByteArray>

#include <memory>

class FrAnswerBacklog;

// A link to the register in a thread of its own: frames to send come in through
// sendCommand, received frames, the link state and why the link failed go out through the
// signals.
class FrHostWorker : public qtkit::AbstractWorker
{
    Q_OBJECT
public:
    explicit FrHostWorker(QObject *parent = nullptr);

    // Where the link goes, as the user names it: the register's address and port of the
    // port settings. From any thread.
    virtual QString place() const;

    // Bounds what the link hands on: whoever takes answerReceived releases each frame
    // there. Set before the worker's thread starts; without one nothing is bounded.
    void setBacklog(std::shared_ptr<FrAnswerBacklog> backlog);

Q_SIGNALS:
    void answerReceived(quint8 id, QByteArray data);
    void connectState(bool connected);
    // The link could not be made, or the register ended it; a link that was up has
    // reported itself down first.
    void linkFailed(LinkFailure failure);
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
