#pragma once

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

// The files of a services queue and its programs, as the services manager's tests make them.
bool write(const QString &path, const QByteArray &bytes);
// A queue only its owner may write, whatever the umask, unless the test says otherwise.
bool writeQueue(const QString &path, const QByteArray &bytes, mode_t mode = 0600);
bool changeMode(const QString &path, mode_t mode);
bool changeOwner(const QString &path, uid_t uid);

// A folder, open to every account, where a recording program runs from a queue that an
// account owns: the program in "bin", the queue in "queue", and "records", which every
// account may write, for what the program writes.
class RecorderRig
{
public:
    // The folders, more of them when given, and the program; false when they cannot be made.
    bool make(const QByteArray &script, const QStringList &more = {});

    QString path(const QString &name) const { return m_root.filePath(name); }
    QString program() const { return path(QStringLiteral("bin/recorder")); }
    QString queuePath() const { return path(QStringLiteral("queue/services.q")); }
    QString record() const { return path(QStringLiteral("records/record")); }

    // The queue of the program, which writes its record and runs in workDir, as the queue
    // names it; false when it cannot be written or given to the account.
    bool writeQueue(const QString &workDir, const QString &account);

private:
    QTemporaryDir m_dir;
    QDir m_root {m_dir.path()};
};
