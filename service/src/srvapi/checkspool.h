#pragma once

#include <QDir>
#include <QList>
#include <QString>
#include <QVariantMap>

// Closed checks that the remote fiscal server has not given its final answer to, kept
// on disk so that neither a failing server nor a restart loses a sale. Each check is a
// JSON file of its own in "pending", written whole before the check is first sent;
// it goes when the server registers the check, or moves to "refused", together with
// the server's answer, when the server refuses it. Files are taken in the order the
// checks were closed.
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
        // Empty until the entry is on disk.
        QString file;
    };

    // "<work folder>/checks" under the all-users profile folder.
    static QString defaultFolder();

    explicit CheckSpool(const QString &folder = defaultFolder());

    QString pendingFolder() const;
    QString refusedFolder() const;

    // Writes the entry and sets its file; false, with a log line, when it cannot.
    bool add(Entry &entry);
    // The pending entries, oldest first. A file that cannot be read is moved to the
    // refused folder as it is, with a log line, so that it neither blocks the others
    // nor disappears.
    QList<Entry> load();
    // The server registered it.
    bool remove(const Entry &entry);
    // The server refused it: kept in the refused folder with the answer.
    bool setAside(const Entry &entry, const QVariantMap &answer);

private:
    // Sequence numbers keep the order of closing even when the clock is set back.
    quint64 nextSequence();
    bool write(const QString &file, const QVariantMap &content) const;

    QDir m_pending;
    QDir m_refused;
    // 0 until the folders have been looked at.
    quint64 m_lastSequence = 0;
};
