/*
 * Lets a test steer the real controller from its own thread. Replies, holds and the link's
 * readiness go into m_script, which exists from construction and is shared with the scripted link,
 * so they can be set before the start. Calls on a running link go through m_link, which is set
 * only when createHostWorker makes a scripted one. What the register received is read back from
 * the same script.
 */
#include "support/scriptedregistercontroller.h"

#include "support/scriptedregisterlink.h"

#include <QtTest>

namespace {

// held stays false in both helpers; holding is set per code through hold().
RegisterScript::Reply result(const QByteArray &bytes)
{
    return {RegisterScript::Reply::Result, bytes, false};
}

RegisterScript::Reply error(const QByteArray &bytes)
{
    return {RegisterScript::Reply::Error, bytes, false};
}

} // namespace

ScriptedRegisterController::ScriptedRegisterController()
    : m_script(std::make_shared<RegisterScript>())
{ }

ScriptedRegisterController::~ScriptedRegisterController()
{
    // Stops while the script and this class's overrides are still there, before the base
    // destructor runs.
    stop();
}

void ScriptedRegisterController::answer(quint8 code, const QByteArray &answer)
{
    m_script->setReply(code, result(answer));
}

void ScriptedRegisterController::answerOnce(quint8 code, const QByteArray &answer)
{
    m_script->addReplyOnce(code, result(answer));
}

void ScriptedRegisterController::refuse(quint8 code, quint8 result)
{
    // refuse(0x56, 0x8C) stores an Error with the bytes 55 8C 00. The parameter hides the result()
    // helper inside this method.
    refuseWith(code, resultAnswer(result));
}

void ScriptedRegisterController::refuseOnce(quint8 code, quint8 result)
{
    refuseWithOnce(code, resultAnswer(result));
}

void ScriptedRegisterController::refuseWith(quint8 code, const QByteArray &errorAnswer)
{
    m_script->setReply(code, error(errorAnswer));
}

void ScriptedRegisterController::refuseWithOnce(quint8 code, const QByteArray &errorAnswer)
{
    m_script->addReplyOnce(code, error(errorAnswer));
}

void ScriptedRegisterController::hold(quint8 code, bool held)
{
    m_script->setHeld(code, held);
}

void ScriptedRegisterController::release()
{
    // m_link is null before the first scripted link and again once that link is deleted; the call
    // then does nothing. The other calls on the link keep the same rule.
    if (m_link)
        m_link->release();
}

void ScriptedRegisterController::setLinkUp(bool up)
{
    // Goes to the script and not to the link, so it can be called before there is one.
    m_script->setLinkUp(up);
}

void ScriptedRegisterController::dropLink()
{
    if (m_link)
        m_link->dropLink();
}

void ScriptedRegisterController::failLink(LinkFailure::Kind kind)
{
    if (m_link)
        m_link->failLink(kind);
}

void ScriptedRegisterController::floodLink()
{
    if (m_link)
        m_link->flood();
}

void ScriptedRegisterController::setLink(Link link)
{
    m_linkKind = link;
}

bool ScriptedRegisterController::connectLink(int msecs)
{
    start();
    // Runs the event loop while waiting, so signals queued from the link's thread can reach the
    // controller. On a timeout it returns false and leaves the controller started.
    return QTest::qWaitFor([this] { return isConnected(); }, msecs);
}

QList<ScriptedRegisterController::Command> ScriptedRegisterController::commands() const
{
    return m_script->commands();
}

QList<quint8> ScriptedRegisterController::codes() const
{
    QList<quint8> codes;
    // Works on one copy taken under the script's lock; commands arriving meanwhile do not disturb
    // the loop.
    const QList<Command> received = commands();
    for (const Command &command : received)
        codes.append(command.code);
    return codes;
}

int ScriptedRegisterController::clearRequests() const
{
    return m_script->clearRequests();
}

void ScriptedRegisterController::forget()
{
    m_script->forget();
}

void ScriptedRegisterController::clearScript()
{
    m_script->clearReplies();
}

QByteArray ScriptedRegisterController::stateAnswer(quint8 modeByte)
{
    // "D", cashier 1, cashbox 1, 25.03.2018 14:30:00, flags, serial number, three bytes,
    // the mode byte, and the rest of the record.
    QByteArray answer = QByteArray::fromHex("440101180325143000"
                                            "0b"
                                            "00001234"
                                            "000000");
    // The hex above makes 17 bytes, so the mode byte is at index 17; the 12 zeros after it bring
    // the answer to 30.
    answer.append(char(modeByte));
    answer.append(12, '\0');
    return answer;
}

QByteArray ScriptedRegisterController::resultAnswer(quint8 result)
{
    // The zero is added as a char; as a string literal it would end at once and add nothing.
    return QByteArray(1, 'U') + char(result) + '\0';
}

FrHostWorker *ScriptedRegisterController::createHostWorker()
{
    // The kind is read each time a worker is made, so setLink does not touch a link already
    // running.
    if (m_linkKind == Link::Tcp)
        return FrCommandsController::createHostWorker();
    if (m_linkKind == Link::Serial)
        return createSerialWorker();
    auto *link = new ScriptedRegisterLink(m_script);
    // Only watches the link: the QPointer does not own it and turns null when it is deleted.
    m_link = link;
    return link;
}
