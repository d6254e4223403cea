#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QQueue>

// What a scripted register answers, by device command code, and what it received. Shared
// between a test's thread and the register's link thread; see ScriptedRegisterController.
class RegisterScript
{
public:
    struct Reply
    {
        enum Kind { Result, Error };
        Kind kind = Result;
        // The command's answer, or the error answer ("U" and the result code).
        QByteArray bytes;
        // Taken by the register, its result waits for release().
        bool held = false;
    };

    // A device command as the register took it out of the task-buffer add request.
    struct Command
    {
        quint8 tid = 0;
        quint8 code = 0;
        QByteArray params;
    };

    void setReply(quint8 code, const Reply &reply);
    void addReplyOnce(quint8 code, const Reply &reply);
    void setHeld(quint8 code, bool held);
    // The next reply to a command: the one-off replies first, then the standing one, and
    // "U", 0, 0 when the script has neither.
    Reply take(const Command &command);

    // Forgets every reply and hold.
    void clearReplies();

    void recordClear();
    QList<Command> commands() const;
    int clearRequests() const;
    void forget();

    void setLinkUp(bool up);
    bool linkUp() const;

private:
    mutable QMutex m_mutex;
    QHash<quint8, Reply> m_replies;
    QHash<quint8, QQueue<Reply>> m_onceReplies;
    QHash<quint8, bool> m_held;
    QList<Command> m_commands;
    int m_clearRequests = 0;
    bool m_linkUp = true;
};
