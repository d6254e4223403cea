/*
 * Builds on disk what a queued program needs: a temporary folder holding the script as an
 * executable, and a queue file with one service, handed to a given account. make() has to run
 * before the rig's writeQueue(), which writes into the folders that make() creates. A step that
 * fails gives false and stops the steps after it.
 */
#include "recorderrig.h"

#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool writeQueue(const QString &path, const QByteArray &bytes, mode_t mode)
{
    return write(path, bytes) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool changeMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool changeOwner(const QString &path, uid_t uid)
{
    // A group of -1 leaves the group unchanged, and lchown acts on a link itself instead of its
    // target.
    return ::lchown(QFile::encodeName(path).constData(), uid, gid_t(-1)) == 0;
}

bool RecorderRig::make(const QByteArray &script, const QStringList &more)
{
    // QTemporaryDir creates its folder for the owner alone, so other accounts could not enter it
    // without this.
    if (!m_dir.isValid() || !changeMode(m_dir.path(), 0755))
        return false;
    for (const QString &folder :
         QStringList {QStringLiteral("queue"), QStringLiteral("bin"), QStringLiteral("records")}
                 + more) {
        if (!m_root.mkpath(folder))
            return false;
    }
    return changeMode(path(QStringLiteral("records")), 0777) && write(program(), script)
           && changeMode(program(), 0755);
}

bool RecorderRig::writeQueue(const QString &workDir, const QString &account)
{
    const struct passwd *entry = ::getpwnam(account.toLocal8Bit().constData());
    const QByteArray queue = QStringLiteral("{\"defaultExePath\": null, \"services\": [{\"name\": "
                                            "\"recorder\", \"exePath\": \"%1\", \"workDir\": "
                                            "\"%2\", \"params\": [\"%3\"]}]}")
                                     .arg(program(), workDir, record())
                                     .toUtf8();
    // An unknown account gives a null entry, and then no queue is written.
    return entry && ::writeQueue(queuePath(), queue) && changeOwner(queuePath(), entry->pw_uid);
}
