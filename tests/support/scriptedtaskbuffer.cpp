/*
 * Turns each task-buffer request into a state byte on the request's frame id and takes the outcome
 * of added commands from the script. A result goes out at once on the asynchronous frame id, or
 * stays in m_held until release is called. There is one such slot, and everything leaves through
 * m_send.
 */
#include "support/scriptedtaskbuffer.h"

#include "vornframe/frprotocol.h"
#include "vornframe/frwire.h"

namespace {

// C1, flags, task id, two password bytes, command code.
constexpr int AddHeaderSize = 6;

QByteArray state(quint8 value)
{
    return QByteArray(1, char(value));
}

} // namespace

ScriptedTaskBuffer::ScriptedTaskBuffer(std::shared_ptr<RegisterScript> script, Send send)
    : m_script(std::move(script))
    , m_send(std::move(send))
{ }

void ScriptedTaskBuffer::take(quint8 id, const QByteArray &data)
{
    if (data.isEmpty())
        return;
    switch (quint8(data.at(0))) {
    case FrTaskRequest::Add:
        addTask(id, data);
        break;
    case FrTaskRequest::Acknowledge:
        m_send(id, state(FrTaskState::Done));
        break;
    case FrTaskRequest::Result:
        // Only a held command is still running when its result is asked for.
        m_send(id, state(FrTaskState::InProgress));
        break;
    case FrTaskRequest::Clear:
        m_script->recordClear();
        // A held command is forgotten here, so a later release sends nothing.
        m_held.reset();
        m_send(id, state(FrTaskState::Done));
        break;
    default:
        m_send(id, QByteArray());
        break;
    }
}

void ScriptedTaskBuffer::release()
{
    if (!m_held)
        return;
    // The slot is emptied before sending, so a command that m_send causes to be held meanwhile is
    // not wiped out.
    const Held held = *m_held;
    m_held.reset();
    deliver(held.tid, held.reply);
}

void ScriptedTaskBuffer::addTask(quint8 id, const QByteArray &data)
{
    // Shorter requests get no answer. Seven bytes C1 00 05 00 00 03 AA give tid 5, code 3 and the
    // single parameter byte AA.
    if (data.size() < AddHeaderSize)
        return;
    RegisterScript::Command command;
    command.tid = quint8(data.at(2));
    command.code = quint8(data.at(5));
    command.params = data.mid(AddHeaderSize);
    const RegisterScript::Reply reply = m_script->take(command);
    // The add is answered before any result, so the controller sees the task accepted first.
    m_send(id, state(FrTaskState::Waiting));
    // Holding a second command replaces the first, whose result is then lost.
    if (reply.held)
        m_held = Held {command.tid, reply};
    else
        deliver(command.tid, reply);
}

void ScriptedTaskBuffer::deliver(quint8 tid, const RegisterScript::Reply &reply)
{
    const quint8 kind
            = reply.kind == RegisterScript::Reply::Error ? FrAsync::Error : FrAsync::Result;
    m_send(FrWire::AsyncFrameId, state(kind) + char(tid) + reply.bytes);
}
