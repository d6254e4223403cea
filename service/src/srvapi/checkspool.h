#pragma once

#include <QDir>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace fiscal {
class BaseCheck;
}

// Closed checks on their way to the remote fiscal server and to the printer, kept on
// disk so that neither a failing server, a failing bus nor a restart loses a sale or
// its receipt. Each check is a JSON file of its own in "pending", written and synced
// before the register answers the close. When the server registers the check, its
// answer is added to the file; the file goes once the receipt made from that answer
// has been delivered to the bus. A check the server refuses moves to "refused",
// together with the server's answer; the file of a check the server has refused without
// a final word keeps the count of those refusals, so that a restart does not start it
// over. Files are taken in the order the checks were closed.
class CheckSpool
{
public:
    struct Entry
    {
        // Sent with every attempt, so that the server registers the check only once.
        QString sessionId;
        // The check as the server receives it.
        QVariantMap body;
        // The check as it restores itself (fiscal::BaseCheck::fromMap).
        QVariantMap check;
        bool bso = false;
        // When the register closed it; empty until the entry is on disk.
        QString closed;
        // Answers of the server that refused the check without a final result.
        int refusals = 0;
        // The server registered the check and gave this answer; its receipt may still
        // have to be delivered.
        bool registered = false;
        QVariantMap answer;
        // Empty until the entry is on disk.
        QString file;
    };

    // What the server last answered to a check it refused, as the refused check keeps it.
    struct Answer
    {
        // The answer, when it was a JSON object.
        QVariantMap json;
        // The HTTP status of an answer that came as an HTTP error; 0 for none.
        int httpStatus = 0;
        // The start of an answer that is no JSON object.
        QString text;
    };

    // "<work folder>/checks" under the all-users profile folder.
    static QString defaultFolder();
    // A just-closed check as the spool keeps it, under a session id of its own.
    static Entry entryFor(const fiscal::BaseCheck &check, bool bso);

    explicit CheckSpool(const QString &folder = defaultFolder());

    QString pendingFolder() const;
    QString refusedFolder() const;

    // Writes the entry and sets its file; false, with a log line, when the entry is not
    // safely on disk (then no file is left behind).
    bool add(Entry &entry);
    // The pending entries, oldest first. A file whose content cannot be read is moved to
    // the refused folder as it is, with a log line, so that it neither blocks the others
    // nor disappears; one that this program may not open stays where it is, with a log
    // line, for a start that may.
    QList<Entry> load();
    // The server registered it: the answer is kept with it until the receipt is out.
    // The entry is marked registered even when the file cannot be written (a restart
    // then sends the check again under its session id, and the server repeats its
    // answer).
    bool setRegistered(Entry &entry, const QVariantMap &answer);
    // The server refused it once more without a final result: the count goes up and is
    // kept on disk. The entry counts the refusal even when the file cannot be written.
    bool countRefusal(Entry &entry);
    // Its receipt is delivered: nothing is left to do.
    bool remove(const Entry &entry);
    // The server refused it: kept in the refused folder with the answer.
    bool setAside(const Entry &entry, const Answer &answer);

private:
    // Sequence numbers keep the order of closing even when the clock is set back.
    quint64 nextSequence();
    static bool write(const QString &file, const QVariantMap &content);

    QDir m_pending;
    QDir m_refused;
    // 0 until the folders have been looked at.
    quint64 m_lastSequence = 0;
};

Q_DECLARE_METATYPE(CheckSpool::Entry)
