#pragma once

#include "support/registerscript.h"

#include "protocol/frcommandscontroller.h"

#include <QPointer>

#include <memory>

class ScriptedRegisterLink;

// The fake command controller of page tests: the real FrCommandsController, whose link
// leads to a scripted register instead of kovar. A page therefore gets exactly the signals
// of the real controller (assyncAnswer, assyncError, frStateReceivedGlobal,
// clearBufferComplete, connectState, connectionPasswordError, ...), in the same order, and
// every command is recorded with the bytes the register receives. The register answers
// each command on its asynchronous channel, as a register does.
//
// The test root (ventrixtestroot.h) hands one to FrCfgRoot, so pages reach it as they reach
// the real one:
//
//     ScriptedRegisterController &reg = ventrixtest::scriptedRegister();
//     reg.answer(0x4D, QByteArray::fromHex("4d00000000001234"));  // every 0x4D
//     reg.answerOnce(0x3F, ScriptedRegisterController::stateAnswer(0x02));  // the next 0x3F
//     reg.refuseOnce(0x56, 0x8C);  // the next 0x56 fails with "U", 0x8C, 0
//     reg.hold(0x4A);              // 0x4A is taken; its result waits for reg.release()
//     reg.connectLink();           // starts the controller and waits for the link
//     reg.failLink(LinkFailure::Closed);  // the link reports itself failed
//     ... drive the page ...
//     QCOMPARE(reg.codes(), (QList<quint8> {0x3F, 0x56, 0x3F}));
//     QCOMPARE(reg.commands().last().params, QByteArray::fromHex("..."));
//
// A command without a script is answered "U", 0, 0 (success of a result-code command).
class ScriptedRegisterController : public FrCommandsController
{
    Q_OBJECT
public:
    using Command = RegisterScript::Command;

    // What the controller's link leads to: the scripted register in the link's thread, or
    // the program's own link, TCP to the port of the port settings (where a
    // ScriptedTcpRegister on script() may listen) or the serial port of the port settings.
    enum class Link { Scripted, Tcp, Serial };

    ScriptedRegisterController();
    ~ScriptedRegisterController() override;

    // Results: every later command of the code, or only the next one (one-off answers go
    // first, in the order given).
    void answer(quint8 code, const QByteArray &answer);
    void answerOnce(quint8 code, const QByteArray &answer);
    // Errors with the answer "U", result, 0.
    void refuse(quint8 code, quint8 result);
    void refuseOnce(quint8 code, quint8 result);
    // Errors with any answer bytes.
    void refuseWith(quint8 code, const QByteArray &errorAnswer);
    void refuseWithOnce(quint8 code, const QByteArray &errorAnswer);
    // Commands of the code are taken, and their result waits until release(); a clear
    // request drops the held one.
    void hold(quint8 code, bool held = true);
    void release();

    // Whether the link comes up when the controller starts (it does unless told so); one
    // that does not, says nothing, as a TCP link that cannot connect.
    void setLinkUp(bool up);
    // Reports the running link down, as a lost connection does.
    void dropLink();
    // Reports the running link failed, down first when it was up; its place is that of the
    // port settings.
    void failLink(LinkFailure::Kind kind);
    // Floods the running link with result frames until it drops itself.
    void floodLink();
    // Starts the controller and waits until the link is up.
    bool connectLink(int msecs = 10000);
    // From the next start; with the program's own links, dropLink, failLink, floodLink,
    // release and setLinkUp have no effect.
    void setLink(Link link);
    std::shared_ptr<RegisterScript> script() const { return m_script; }

    // What the register received: its device commands in order, and its clear requests.
    QList<Command> commands() const;
    QList<quint8> codes() const;
    int clearRequests() const;
    void forget();
    // Forgets the whole script: every command is answered "U", 0, 0 again.
    void clearScript();

    // A state answer (0x3F) of 30 bytes with the given mode byte.
    static QByteArray stateAnswer(quint8 modeByte);
    // "U", result, 0.
    static QByteArray resultAnswer(quint8 result);

protected:
    FrHostWorker *createHostWorker() override;

private:
    std::shared_ptr<RegisterScript> m_script;
    QPointer<ScriptedRegisterLink> m_link;
    Link m_linkKind = Link::Scripted;
};
