#include "support/scriptedregisterlink.h"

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

ScriptedRegisterLink::ScriptedRegisterLink(std::shared_ptr<RegisterScript> script)
    : m_script(std::move(script))
{ }

bool ScriptedRegisterLink::doStart()
{
    m_up = m_script->linkUp();
    if (m_up)
        Q_EMIT connectState(true);
    return true;
}

bool ScriptedRegisterLink::doStop()
{
    if (m_up)
        Q_EMIT connectState(false);
    m_up = false;
    return true;
}

void ScriptedRegisterLink::release()
{
    QMetaObject::invokeMethod(
            this, [this] { releaseHeld(); }, Qt::QueuedConnection);
}

void ScriptedRegisterLink::dropLink()
{
    QMetaObject::invokeMethod(
            this,
            [this] {
                m_up = false;
                Q_EMIT connectState(false);
            },
            Qt::QueuedConnection);
}

void ScriptedRegisterLink::flood()
{
    QMetaObject::invokeMethod(
            this,
            [this] {
                // Bounded in case the taker keeps up after all.
                const QByteArray result = QByteArray::fromHex("a6025500");
                for (int frame = 0; frame < 1000000; ++frame) {
                    if (!deliverAnswer(FrWire::AsyncFrameId, result))
                        return;
                }
            },
            Qt::QueuedConnection);
}

void ScriptedRegisterLink::sendCommand(quint8 id, QByteArray data)
{
    if (data.isEmpty())
        return;
    switch (quint8(data.at(0))) {
    case FrTaskRequest::Add:
        addTask(id, data);
        break;
    case FrTaskRequest::Acknowledge:
        deliverAnswer(id, state(FrTaskState::Done));
        break;
    case FrTaskRequest::Result:
        // Only a held command is still running when its result is asked for.
        deliverAnswer(id, state(FrTaskState::InProgress));
        break;
    case FrTaskRequest::Clear:
        m_script->recordClear();
        m_held.reset();
        deliverAnswer(id, state(FrTaskState::Done));
        break;
    default:
        deliverAnswer(id, QByteArray());
        break;
    }
}

void ScriptedRegisterLink::addTask(quint8 id, const QByteArray &data)
{
    if (data.size() < AddHeaderSize)
        return;
    RegisterScript::Command command;
    command.tid = quint8(data.at(2));
    command.code = quint8(data.at(5));
    command.params = data.mid(AddHeaderSize);
    const RegisterScript::Reply reply = m_script->take(command);
    deliverAnswer(id, state(FrTaskState::Waiting));
    if (reply.held)
        m_held = Held {command.tid, reply};
    else
        deliver(command.tid, reply);
}

void ScriptedRegisterLink::deliver(quint8 tid, const RegisterScript::Reply &reply)
{
    const quint8 kind
            = reply.kind == RegisterScript::Reply::Error ? FrAsync::Error : FrAsync::Result;
    deliverAnswer(FrWire::AsyncFrameId, state(kind) + char(tid) + reply.bytes);
}

void ScriptedRegisterLink::releaseHeld()
{
    if (!m_held)
        return;
    const Held held = *m_held;
    m_held.reset();
    deliver(held.tid, held.reply);
}
