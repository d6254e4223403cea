/*
 * Keeps the replies a test prepares and the record of what came in, all under one mutex. Each
 * method locks it once and hands out copies, so neither thread holds a reference into the shared
 * state. Both sides meet in take, which records a command and picks its reply in one step.
 */
#include "support/registerscript.h"

void RegisterScript::setReply(quint8 code, const Reply &reply)
{
    QMutexLocker lock(&m_mutex);
    m_replies.insert(code, reply);
}

void RegisterScript::addReplyOnce(quint8 code, const Reply &reply)
{
    QMutexLocker lock(&m_mutex);
    m_onceReplies[code].enqueue(reply);
}

void RegisterScript::setHeld(quint8 code, bool held)
{
    QMutexLocker lock(&m_mutex);
    m_held.insert(code, held);
}

RegisterScript::Reply RegisterScript::take(const Command &command)
{
    QMutexLocker lock(&m_mutex);
    m_commands.append(command);
    Reply reply;
    QQueue<Reply> &once = m_onceReplies[command.code];
    // With one-off replies A and B and a standing C, four commands of the code get A, B, C, C.
    if (!once.isEmpty())
        reply = once.dequeue();
    else if (m_replies.contains(command.code))
        reply = m_replies.value(command.code);
    else
        reply.bytes = QByteArray("U", 1) + '\0' + '\0';
    // Either the reply or its code can ask for holding. This is settled here: a later setHeld does
    // not change a reply already taken.
    reply.held = reply.held || m_held.value(command.code);
    return reply;
}

void RegisterScript::clearReplies()
{
    QMutexLocker lock(&m_mutex);
    m_replies.clear();
    m_onceReplies.clear();
    m_held.clear();
}

void RegisterScript::recordClear()
{
    QMutexLocker lock(&m_mutex);
    ++m_clearRequests;
}

QList<RegisterScript::Command> RegisterScript::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

int RegisterScript::clearRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_clearRequests;
}

// Clears only the record. Replies and holds stay until clearReplies, and neither call touches the
// link state.
void RegisterScript::forget()
{
    QMutexLocker lock(&m_mutex);
    m_commands.clear();
    m_clearRequests = 0;
}

void RegisterScript::setLinkUp(bool up)
{
    QMutexLocker lock(&m_mutex);
    m_linkUp = up;
}

bool RegisterScript::linkUp() const
{
    QMutexLocker lock(&m_mutex);
    return m_linkUp;
}
