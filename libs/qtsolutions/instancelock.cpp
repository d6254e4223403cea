#include "qtsolutions/instancelock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

InstanceLock::InstanceLock(const QString &id)
    : m_id(id + qEnvironmentVariable("QTSOLUTIONS_INSTANCE_SUFFIX"))
{ }

InstanceLock::~InstanceLock() = default;

QString InstanceLock::lockFilePath() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // The id may be a program path: hash it into a plain file name.
    const QByteArray hash
            = QCryptographicHash::hash(m_id.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(folder).filePath(
            QStringLiteral("qtsingleapp-%1.lock").arg(QString::fromLatin1(hash.left(16))));
}

bool InstanceLock::isRunning()
{
    if (!m_checked) {
        m_checked = true;
        m_lock.reset(new QLockFile(lockFilePath()));
        m_lock->setStaleLockTime(0);
        m_otherRunning = !m_lock->tryLock(0);
    }
    return m_otherRunning;
}
