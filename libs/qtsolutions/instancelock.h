#pragma once

#include <QScopedPointer>
#include <QString>

class QLockFile;

// Tells whether another process of the same account holds the same instance id. The first
// process to ask takes a lock file in the account's own runtime folder
// (qtkit::RuntimeFolder) and keeps it for its lifetime; a lock left by a process that died
// is taken over. A lock name that another account made is no instance: it is removed, and
// where the account has no runtime folder the check is left out, with a log line each.
class InstanceLock
{
public:
    // QTSOLUTIONS_INSTANCE_SUFFIX, when set, is added to the id so that tests can
    // run instances side by side with a running installation.
    explicit InstanceLock(const QString &id);
    ~InstanceLock();

    QString id() const { return m_id; }
    bool isRunning();

private:
    QString fileName() const;
    bool heldByAnother();

    QString m_id;
    QScopedPointer<QLockFile> m_lock;
    bool m_checked = false;
    bool m_otherRunning = false;
};
