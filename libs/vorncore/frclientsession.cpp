/*
 * Turns a client's task-buffer requests into calls on the shared FrTaskStore and the outcomes back
 * into frames. handleFrame picks the call by the request's first byte; a new task goes through
 * addTask, which decodes the command before storing it. Results leave in two ways, on request or
 * through takeAsyncFrames, and both consult m_secretTasks to mark where in the frame a password
 * begins. The store knows the session by m_client, which the constructor obtains and the
 * destructor gives back.
 */
#include "vorncore/frclientsession.h"

#include "vorncore/frcommandcodec.h"
#include "vorncore/frtaskstore.h"

#include "vornframe/frlogmask.h"
#include "vornframe/frprotocol.h"
#include "vornframe/frtask.h"
#include "vornframe/frwire.h"

#include <QDebug>

namespace core {

namespace {

// Add request: C1, flags, task id, two bytes of access password, command code, parameters.
constexpr int AddHeaderSize = 6;

QByteArray stateAnswer(quint8 state)
{
    return QByteArray(1, char(state));
}

} // namespace

FrClientSession::FrClientSession()
    : m_client(FrTaskStore::instance().openClient())
{ }

FrClientSession::~FrClientSession()
{
    FrTaskStore::instance().closeClient(m_client);
}

QList<FrFrame> FrClientSession::handleFrame(const FrFrame &frame)
{
    const QByteArray &request = frame.data;
    // The kind is read with at(0), which needs at least one byte.
    if (request.isEmpty())
        return {};

    FrTaskStore &store = FrTaskStore::instance();
    const quint8 kind = quint8(request.at(0));
    QByteArray answer;
    switch (kind) {
    case FrTaskRequest::Add:
        answer = addTask(request);
        break;
    case FrTaskRequest::Acknowledge:
        answer = request.size() == 2
                         ? stateAnswer(store.acknowledge(m_client, quint8(request.at(1))))
                         : stateAnswer(FrTaskState::IllegalValue);
        break;
    case FrTaskRequest::Result:
        if (request.size() == 2) {
            const quint8 tid = quint8(request.at(1));
            QByteArray result;
            // The state comes first, so a secret result starts at index 1. store.result fills
            // result before operator+ reads it, as the operator takes it by reference.
            answer = stateAnswer(store.result(m_client, tid, result)) + result;
            if (m_secretTasks.contains(tid))
                return {{frame.id, answer, 1}};
        } else {
            answer = stateAnswer(FrTaskState::IllegalValue);
        }
        break;
    case FrTaskRequest::Clear:
        store.clear(m_client);
        answer = stateAnswer(FrTaskState::Stopped);
        break;
    case FrTaskRequest::AcknowledgeAndAdd:
        answer = stateAnswer(FrTaskState::IllegalValue);
        break;
    default:
        // Not a task-buffer request: the register answers with an empty frame.
        break;
    }
    return {{frame.id, answer}};
}

QList<FrFrame> FrClientSession::takeAsyncFrames()
{
    QList<FrFrame> frames;
    for (const FrTaskStore::Finished &task : FrTaskStore::instance().takeUnannounced(m_client)) {
        const quint8 kind = task.state == FrTaskState::Failed ? FrAsync::Error : FrAsync::Result;
        QByteArray data;
        data.append(char(kind));
        data.append(char(task.id));
        data.append(task.answer);
        // Behind the kind and the task id.
        frames.append({FrWire::AsyncFrameId, data, m_secretTasks.contains(task.id) ? 2 : -1});
    }
    return frames;
}

// Reading resets the flag, and one true may stand for several tasks queued since the last call.
bool FrClientSession::takeTaskQueued()
{
    const bool queued = m_taskQueued;
    m_taskQueued = false;
    return queued;
}

QByteArray FrClientSession::addTask(const QByteArray &request)
{
    if (request.size() < AddHeaderSize)
        return stateAnswer(FrTaskState::IllegalValue);

    const quint32 flags = quint8(request.at(1));
    const quint8 id = quint8(request.at(2));
    if (FrLogMask::readsPassword(request))
        m_secretTasks.insert(id);
    else
        m_secretTasks.remove(id);
    // Index 5 steps over the two access password bytes at 3 and 4.
    const quint8 code = quint8(request.at(5));
    FrTask task(id, flags, FrCmd(code));
    if (!task.isValid())
        return stateAnswer(FrTaskState::IllegalValue);

    QVariantMap parameters;
    const FrCmd::Result refused
            = FrCommandCodec::decode(code, request.mid(AddHeaderSize), parameters);
    // A command whose parameters do not decode is still handed to the store, already failed and
    // with its error answer, so that the client can learn the result code as it does for other
    // tasks; the direct answer carries only the store's state.
    if (refused != 0) {
        qWarning() << "Command" << Qt::hex << code << "of task" << id << "refused with result"
                   << refused;
        FrCmd cmd(code);
        cmd.setReady(true);
        cmd.setResult(refused);
        task.setCmd(cmd);
        task.setState(FrTaskState::Failed);
        return stateAnswer(FrTaskStore::instance().add(m_client, task, request,
                                                       FrCommandCodec::errorAnswer(refused)));
    }
    task.setCmd(FrCmd(code, parameters));
    const quint8 state = FrTaskStore::instance().add(m_client, task, request);
    // Refused commands have returned above, so the flag goes up only for tasks left for the
    // worker.
    if (state == FrTaskState::Waiting)
        m_taskQueued = true;
    return stateAnswer(state);
}

} // namespace core
