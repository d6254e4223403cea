/*
 * Fills a temporary folder with empty entries and gives them to another account, so that programs
 * pointed at the folder find those names taken. make() has to succeed before the rest is of use:
 * it looks up both accounts, opens the folder to everyone and passes each name to take(), which
 * creates the entry and then changes its owner. The first failure stops make() and leaves entries
 * already made in place until the folder itself goes.
 */
#include "support/takentempnames.h"

#include "qtkit/useraccount.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool TakenTempNames::make(const QString &otherLogin, const QStringList &instanceIds, QString *error)
{
    if (::geteuid() != 0) {
        *error = QStringLiteral("giving names to another account takes root");
        return false;
    }
    const passwd *other = ::getpwnam(QFile::encodeName(otherLogin).constData());
    if (!other) {
        *error = QStringLiteral("there is no account %1").arg(otherLogin);
        return false;
    }
    // Copied before the next account lookup, since getpwnam() returns static storage that a later
    // call may overwrite.
    m_uid = other->pw_uid;
    m_gid = other->pw_gid;
    const std::optional<qtkit::UserAccount> self = qtkit::UserAccount::lookUp(::geteuid(), error);
    if (!self)
        return false;
    // QTemporaryDir makes its folder for the owner alone. Mode 1777 lets other accounts create
    // entries in it, while the sticky bit keeps them from removing or renaming each other's.
    if (!m_folder.isValid()
        || ::chmod(QFile::encodeName(path()).constData(), S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO)
                   != 0) {
        *error = QStringLiteral("no shared temporary folder: %1").arg(errnoText());
        return false;
    }
    if (!take(QStringLiteral("runtime-") + self->login(), true, error)
        || !take(QFileInfo(othersRuntimeFolder()).fileName(), true, error))
        return false;
    for (const QString &id : instanceIds) {
        if (!take(lockFileName(id), false, error))
            return false;
    }
    return true;
}

QString TakenTempNames::othersRuntimeFolder() const
{
    return m_folder.filePath(QStringLiteral("runtime-other"));
}

void TakenTempNames::applyTo(QProcessEnvironment &environment) const
{
    environment.insert(QStringLiteral("TMPDIR"), path());
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
}

QString TakenTempNames::lockFileName(const QString &instanceId)
{
    // SHA-1 gives 40 hex digits, of which the first 16 go into the name.
    const QByteArray hash
            = QCryptographicHash::hash(instanceId.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("qtsingleapp-%1.lock").arg(QString::fromLatin1(hash.left(16)));
}

bool TakenTempNames::take(const QString &name, bool folder, QString *error)
{
    const QByteArray path = QFile::encodeName(m_folder.filePath(name));
    bool made = false;
    if (folder) {
        made = ::mkdir(path.constData(), S_IRWXU) == 0;
    } else {
        // O_EXCL makes a name that exists already an error, so the same instance id given twice to
        // make() fails on its second turn.
        const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
                              S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
        made = fd >= 0 && ::close(fd) == 0;
    }
    if (!made || ::lchown(path.constData(), m_uid, m_gid) != 0) {
        *error = QStringLiteral("cannot take %1: %2").arg(name, errnoText());
        return false;
    }
    return true;
}
