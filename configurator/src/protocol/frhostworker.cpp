/*
 * Holds what host workers share: received frames pass through the backlog's limit and go out as
 * signals, and an overrun ends the link.
 */
#include "protocol/frhostworker.h"

#include "protocol/franswerbacklog.h"
#include "settings/frportsettings.h"

#include <QDebug>

FrHostWorker::FrHostWorker(QObject *parent)
    : qtkit::AbstractWorker(parent)
{
    // The failure crosses from the link's thread to the controller's.
    qRegisterMetaType<LinkFailure>();
}

QString FrHostWorker::place() const
{
    return FrPortSettings().tcpPlace();
}

void FrHostWorker::setBacklog(std::shared_ptr<FrAnswerBacklog> backlog)
{
    m_backlog = std::move(backlog);
}

bool FrHostWorker::deliverAnswer(quint8 id, const QByteArray &data)
{
    // A frame is admitted before it is emitted, so it is already counted when its taker releases
    // it.
    if (m_backlog && !m_backlog->admit(data.size())) {
        qWarning() << "LINK DROPPED: the register sends more than can be taken,"
                   << FrAnswerBacklog::MaxFrames << "frames or" << FrAnswerBacklog::MaxBytes
                   << "bytes wait already";
        // The link reports itself down before overloaded goes out.
        cutLink();
        Q_EMIT overloaded();
        return false;
    }
    Q_EMIT answerReceived(id, data);
    return true;
}

void FrHostWorker::cutLink()
{
    doStop();
    Q_EMIT connectState(false);
}
