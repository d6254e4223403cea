#include "support/scriptedregisterlink.h"

#include "vornframe/frwire.h"

namespace {

// Task-buffer requests and the states of the register's answers to them.
constexpr quint8 AddTask = 0xC1;
constexpr quint8 AcknowledgeTask = 0xC2;
constexpr quint8 RequestResult = 0xC3;
constexpr quint8 ClearBuffer = 0xC4;
constexpr quint8 AsyncResult = 0xA6;
constexpr quint8 AsyncError = 0xA7;
constexpr quint8 StatePending = 0xA1;
constexpr quint8 StateInProgress = 0xA2;
constexpr quint8 StateDone = 0xA3;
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
        emit connectState(true);
    return true;
}

bool ScriptedRegisterLink::doStop()
{
    if (m_up)
        emit connectState(false);
    m_up = false;
    return true;
}

void ScriptedRegisterLink::release()
{
    QMetaObject::invokeMethod(this, [this] { releaseHeld(); }, Qt::QueuedConnection);
}

void ScriptedRegisterLink::dropLink()
{
    QMetaObject::invokeMethod(
            this,
            [this] {
                m_up = false;
                emit connectState(false);
            },
            Qt::QueuedConnection);
}

void ScriptedRegisterLink::sendCommand(quint8 id, QByteArray data)
{
    if (data.isEmpty())
        return;
    switch (quint8(data.at(0))) {
    case AddTask:
        addTask(id, data);
        break;
    case AcknowledgeTask:
        emit answerReceived(id, state(StateDone));
        break;
    case RequestResult:
        // Only a held command is still running when its result is asked for.
        emit answerReceived(id, state(StateInProgress));
        break;
    case ClearBuffer:
        m_script->recordClear();
        m_held.reset();
        emit answerReceived(id, state(StateDone));
        break;
    default:
        emit answerReceived(id, QByteArray());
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
    emit answerReceived(id, state(StatePending));
    if (reply.held)
        m_held = Held {command.tid, reply};
    else
        deliver(command.tid, reply);
}

void ScriptedRegisterLink::deliver(quint8 tid, const RegisterScript::Reply &reply)
{
    const quint8 kind = reply.kind == RegisterScript::Reply::Error ? AsyncError : AsyncResult;
    emit answerReceived(FrWire::AsyncFrameId, state(kind) + char(tid) + reply.bytes);
}

void ScriptedRegisterLink::releaseHeld()
{
    if (!m_held)
        return;
    const Held held = *m_held;
    m_held.reset();
    deliver(held.tid, held.reply);
}
