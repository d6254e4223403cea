#pragma once

#include <QScopedPointer>
#include <QString>

class QLockFile;

// Tells whether another process holds the same instance id. The first process to ask
// takes a lock file in the user's runtime folder and keeps it for its lifetime; a lock
// left by a process that died is taken over.
class InstanceLock
{
public:
    // QTSOLUTIONS_INSTANCE_SUFFIX, when set, is added to the id so that tests can
    // run instances side by side with a running installation.
    explicit InstanceLock(const QString &id);
    ~InstanceLock();

    QString id() const { return m_id; }
    QString lockFilePath() const;
    bool isRunning();

private:
    QString m_id;
    QScopedPointer<QLockFile> m_lock;
    bool m_checked = false;
    bool m_otherRunning = false;
};
