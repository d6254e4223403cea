/*
 * Answers isRunning() by trying once, without waiting, to take a lock file named after a hash of
 * the id, and remembers the answer for the life of the object. A process that gets the lock keeps
 * it in m_lock, so asking is also what makes it visible to later processes. Where the lock cannot
 * be placed or made, the answer is that no other instance runs.
 */
#include "qtsolutions/instancelock.h"

#include "qtkit/runtimefolder.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QLockFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

// The suffix becomes part of the id itself: with "app" and "-t1", both id() and the lock's file
// name work from "app-t1".
InstanceLock::InstanceLock(const QString &id)
    : m_id(id + qEnvironmentVariable("QTSOLUTIONS_INSTANCE_SUFFIX"))
{ }

// Stands here because deleting m_lock needs the complete QLockFile, which the header only
// declares.
InstanceLock::~InstanceLock() = default;

QString InstanceLock::fileName() const
{
    // The id may be a program path: hash it into a plain file name.
    const QByteArray hash
            = QCryptographicHash::hash(m_id.toUtf8(), QCryptographicHash::Sha1).toHex();
    // 16 of the 40 hexadecimal digits are kept: 64 bits of the hash.
    return QStringLiteral("qtsingleapp-%1.lock").arg(QString::fromLatin1(hash.left(16)));
}

bool InstanceLock::isRunning()
{
    // A second call must not reach heldByAnother() again: its reset() of m_lock would let go of a
    // lock already taken.
    if (!m_checked) {
        m_checked = true;
        m_otherRunning = heldByAnother();
    }
    return m_otherRunning;
}

bool InstanceLock::heldByAnother()
{
    QString error;
    const QString path = qtkit::RuntimeFolder::filePath(fileName(), &error);
    if (path.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Whether another instance of %1 runs is not "
                                               "checked: this account has no runtime folder, %2")
                                        .arg(m_id, error);
        return false;
    }
    QString why;
    if (qtkit::RuntimeFolder::entry(path, S_IFREG, &why) == qtkit::RuntimeFolder::Foreign) {
        // errno is kept at once, before building the message can change it; 0 stands for removed.
        const int removed = std::remove(QFile::encodeName(path).constData()) == 0 ? 0 : errno;
        qWarning().noquote() << QStringLiteral("The instance lock %1 is not this account's (%2): "
                                               "it is no instance, %3")
                                        .arg(path, why,
                                             removed == 0
                                                     ? QStringLiteral("and it is removed")
                                                     : QStringLiteral(
                                                               "but it cannot be removed: %1")
                                                               .arg(QString::fromLocal8Bit(
                                                                       std::strerror(removed))));
    }
    m_lock.reset(new QLockFile(path));
    // With 0 no lock goes stale by age, so an instance that runs for days keeps its own.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return false;
    // Only a lock that a live process of this account holds is another instance.
    if (m_lock->error() == QLockFile::LockFailedError)
        return true;
    qWarning().noquote() << QStringLiteral("Whether another instance of %1 runs is not checked: "
                                           "the lock file %2 cannot be made")
                                    .arg(m_id, path);
    return false;
}
