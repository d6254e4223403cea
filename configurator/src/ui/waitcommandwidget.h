#pragma once

#include "protocol/commandsendinfo.h"
#include "protocol/linkfailure.h"

#include <QByteArray>
#include <QMap>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FrCfgRoot;
class FrCommandsController;
class QTextDecoder;
class QTextEncoder;

// Base of every page that sends commands to the register. The command controller answers
// every command of every page later, by task id; this base keeps the task ids its page
// waits for, with the command code of each, and hands only those results to the page.
//
// It also brings the register into the mode a page needs: changeFrMode clears the task
// buffer, reads the state, leaves the current mode or enters the target one and reads the
// state again until the target is reached, starting over after
// VentrixTimings::modeRestartMs without success. Its own requests wait in a second set of
// task ids and never reach the page's handlers; the outcome arrives in frModeChanged.
//
// A page calls changeFrMode, and in its frModeChanged (base first) sends its command and
// passes what the controller returned to addWaitTid; the result then comes to
// frCommandAnswerHandler or frCommandErrorHandler with the command code. A command that
// any mode takes goes through withLink instead.
//
// Every wait ends. When the link fails (it cannot be made, the register ends it, or leaves
// a command unanswered for ProtocolTimings::noAnswerMs), a running mode change asks at once
// to connect again, with the reason; commands the page waited for are dropped, the wait box
// closes and the user reads why.
class WaitCommandWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WaitCommandWidget(QWidget *parent = nullptr);
    ~WaitCommandWidget() override;

    static FrCfgRoot *root();
    static FrCommandsController *commandsController();

protected:
    void addWaitTid(quint8 tid, quint8 cmdCode);
    void addWaitTid(CommandSendInfo info);
    // Mode numbers as the register counts them. A link that is down is offered first; a No,
    // also to the offer repeated at a restart, ends the change: the page hears nothing more
    // of it and the wait box closes.
    void changeFrMode(quint8 mode);
    // Runs command, which sends a command that any mode takes, at once while the link is
    // up. A link that is down is offered as for a mode change: after a Yes the command runs
    // once the new link has cleared the task buffer; after any other answer nothing runs and
    // the wait box closes.
    void withLink(std::function<void()> command);

    // Turn device text (CP866) into text and back.
    QTextDecoder *cp866Decoder() const { return m_cp866Decoder.get(); }
    QTextEncoder *cp866Encoder() const { return m_cp866Encoder.get(); }

    // The result of a command the page waits for.
    virtual void frCommandAnswerHandler(quint8 cmdCode, quint8 tid, QByteArray ba) = 0;
    // Its error answer, normally "U" and the result code.
    virtual void frCommandErrorHandler(quint8 cmdCode, quint8 tid, QByteArray ba);
    // The end of a mode change: the target mode, whether it failed, and the result code
    // (0 on success, 255 when the error carried none). Overrides call the base first.
    virtual void frModeChanged(quint8 mode, bool error, quint8 code);
    // The controller has dropped everything.
    virtual void frForceStopAllHandler();
    // The link failed while the page waited for results of its commands: they will not
    // come, and their waits are gone. Pages forget what was pending; the base closes the
    // wait box and tells the user why, unless a mode change asks to connect again.
    virtual void frLinkFailedHandler();

private Q_SLOTS:
    void frCommandTidAnswerHandler(quint8 tid, QByteArray ba);
    void frCommandTidErrorHandler(quint8 tid, QByteArray ba);
    void p_FrCommandTidAnswerHandler(quint8 tid, QByteArray ba);
    void p_FrCommandTidErrorHandler(quint8 tid, QByteArray ba);
    void p_sendFrStateRequest();
    void p_FrClearBufferHandler();
    void p_waitStateTimout();
    void p_forceStopAllHandler();
    void p_linkFailedHandler(LinkFailure failure, QList<quint8> lostTasks);

private:
    enum ModeChangeState { Idle = 0, Running = 1 };

    // Task ids waited for, each with its command code, and the two slots that hear the
    // controller's results exactly while there is one.
    struct Waits
    {
        QMap<quint8, quint8> tids;
        void (WaitCommandWidget::*answerSlot)(quint8, QByteArray);
        void (WaitCommandWidget::*errorSlot)(quint8, QByteArray);
    };

    void addWait(Waits &waits, quint8 tid, quint8 cmdCode);
    // The command code of a task waited for, which leaves the waits first, so that a
    // handler that waits for a follow-up command is connected again; none for another task.
    std::optional<quint8> takeWait(Waits &waits, quint8 tid);
    void clearWaits(Waits &waits);
    void connectWaits(const Waits &waits, bool connected);
    void p_frCommandAnswerHandler(quint8 cmdCode, quint8 tid, const QByteArray &ba);
    // True while the link is up, and when the user agrees to connect: the link is then
    // being built anew.
    bool linkOffered();

    std::unique_ptr<QTextDecoder> m_cp866Decoder;
    std::unique_ptr<QTextEncoder> m_cp866Encoder;
    // The page's own commands, and the requests of a mode change.
    Waits m_waitTids;
    Waits m_pWaitTids;
    int m_modeChangeState = Idle;
    quint8 m_targetMode = 0;
    QTimer m_waitStateTimer;
    // The command of withLink that waits for the link the user agreed to.
    std::function<void()> m_linkedCommand;
};
