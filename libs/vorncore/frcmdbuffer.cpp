/*
 * Moves tasks between their executor and the shared FrTaskStore. getHeadTask notes the serial of
 * the task it takes in m_headSerial, and setResult finishes the task under that serial, so each
 * task must be handed back before the next is taken.
 */
#include "vorncore/frcmdbuffer.h"

#include "vorncore/frcommandcodec.h"
#include "vorncore/frtaskstore.h"

#include "vornframe/frprotocol.h"
#include "vornframe/frtask.h"

#include <QDebug>

namespace core {

FrCmdBuffer::FrCmdBuffer() = default;

bool FrCmdBuffer::getHeadTask(FrTask &task)
{
    return FrTaskStore::instance().takeHead(task, m_headSerial);
}

int FrCmdBuffer::waitingCount() const
{
    return FrTaskStore::instance().waitingCount();
}

void FrCmdBuffer::setResult(const FrTask &task)
{
    FrTask finished = task;
    // Whatever the executor left in the state, a task handed back is finished; its
    // result decides how.
    if (finished.state() != FrTaskState::Done && finished.state() != FrTaskState::Failed)
        finished.setState(finished.cmd().result() == 0 ? FrTaskState::Done : FrTaskState::Failed);

    const QByteArray answer = finished.state() == FrTaskState::Failed
                                      ? FrCommandCodec::errorAnswer(finished.cmd().result())
                                      : FrCommandCodec::answer(finished.cmd());
    // The serial identifies the task, since the one-byte task ids come from the clients and two
    // clients may use the same one.
    if (!FrTaskStore::instance().finish(m_headSerial, finished, answer))
        qDebug() << "Task" << task.id() << "finished after its client dropped it";
}

} // namespace core
