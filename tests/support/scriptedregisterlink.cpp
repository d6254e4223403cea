/*
 * Plays the far end of a command link inside the process: sendCommand feeds each frame to a task
 * buffer, and what the buffer produces comes back through deliverAnswer. The calls meant for other
 * threads post their work to this object's own thread and return before it has run. Both m_up and
 * the task buffer are therefore used without a lock.
 */
#include "support/scriptedregisterlink.h"

#include "vornframe/frwire.h"

// The script is copied into m_script before it is moved into the buffer; this relies on m_script
// being declared first.
ScriptedRegisterLink::ScriptedRegisterLink(std::shared_ptr<RegisterScript> script)
    : m_script(script)
    , m_buffer(std::move(script),
               [this](quint8 id, const QByteArray &data) { deliverAnswer(id, data); })
{ }

bool ScriptedRegisterLink::doStart()
{
    m_up = m_script->linkUp();
    if (m_up)
        Q_EMIT connectState(true);
    // A script whose link is down still counts as a successful start; only the connected report is
    // left out.
    return true;
}

bool ScriptedRegisterLink::doStop()
{
    // After dropLink m_up is already false, so stopping does not report the link down twice.
    if (m_up)
        Q_EMIT connectState(false);
    m_up = false;
    return true;
}

void ScriptedRegisterLink::release()
{
    QMetaObject::invokeMethod(
            this, [this] { m_buffer.release(); }, Qt::QueuedConnection);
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

void ScriptedRegisterLink::failLink(LinkFailure::Kind kind)
{
    QMetaObject::invokeMethod(
            this,
            [this, kind] {
                if (m_up)
                    Q_EMIT connectState(false);
                m_up = false;
                Q_EMIT linkFailed(LinkFailure(kind, place()));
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
                // The loop does not return to the event loop, so other queued calls wait until
                // deliverAnswer refuses a frame or the bound is reached.
                for (int frame = 0; frame < 1000000; ++frame) {
                    if (!deliverAnswer(FrWire::AsyncFrameId, result))
                        return;
                }
            },
            Qt::QueuedConnection);
}

void ScriptedRegisterLink::sendCommand(quint8 id, QByteArray data)
{
    m_buffer.take(id, data);
}
