#include "qtkit/initconfig.h"

#include "qtkit/dircreator.h"
#include "qtkit/durablefile.h"
#include "qtkit/filedescriptor.h"
#include "qtkit/folderownerrights.h"
#include "qtkit/initext.h"
#include "qtkit/ownerlockfile.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>

namespace qtkit {

namespace {

QString &workDirName()
{
    static QString name;
    return name;
}

QString expandProfile(const QString &path)
{
    QString expanded = path.contains(QLatin1String("%1"))
                               ? path.arg(FileConfigHelper::allUsersProfile())
                               : path;
    expanded.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return expanded;
}

QString settingsKey(const QString &group, const QString &key)
{
    return group.isEmpty() ? key : group + QLatin1Char('/') + key;
}

// Long enough for any other writer of the file to finish, short enough that a caller that
// cannot get in hears so instead of hanging.
constexpr int LockWaitMs = 5000;

// The settings file itself, to be checked and changed through its descriptor: its name
// may be given to another file at any time.
FileDescriptor openSettingsFile(const QString &path)
{
    return FileDescriptor(::open(QFile::encodeName(path).constData(),
                                 O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

// QSettings serves a file it read before from its cache for as long as the file's size and
// modification time, to the millisecond, stay the same. A rewrite of the same size within
// the same millisecond would go unseen, so every rewrite moves the time on.
void markRewritten(const QString &path, const QDateTime &before)
{
    if (!before.isValid())
        return;
    const FileDescriptor file = openSettingsFile(path);
    struct stat status = {};
    if (!file.isOpen() || ::fstat(file.fd(), &status) != 0) {
        qWarning().noquote() << "Cannot move on the modification time of" << path;
        return;
    }
    const qint64 ms = before.toMSecsSinceEpoch() + 1;
    if (qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000 >= ms)
        return;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(ms / 1000);
    times[1].tv_nsec = long(ms % 1000) * 1000000L;
    if (::futimens(file.fd(), times) != 0)
        qWarning().noquote() << "Cannot move on the modification time of" << path;
}

} // namespace

InitConfig::InitConfig(const QString &path, bool ownFile)
    : FileConfigHelper(expandProfile(path))
{
    if (ownFile)
        DirCreator::checkAndCreate(settingsPath());
}

QVariant InitConfig::value(const QString &group, const QString &key,
                           const QVariant &defaultValue) const
{
    const FolderOwnerRights rights(filePath());
    if (!rights.isHeld()) {
        qWarning().noquote() << "NOT READ:" << rights.errorString();
        return defaultValue;
    }
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings.value(settingsKey(group, key), defaultValue);
}

bool InitConfig::setValue(const QString &group, const QString &key, const QVariant &value)
{
    return setValues(group, {{key, value}});
}

bool InitConfig::setValues(const QString &group, const QVariantMap &values)
{
    const FolderOwnerRights rights(filePath());
    if (!rights.isHeld()) {
        qWarning().noquote() << "NOT WRITTEN:" << rights.errorString();
        return false;
    }
    if (!DirCreator::checkAndCreate(settingsPath())) {
        qWarning().noquote() << "NOT WRITTEN:" << filePath() << "HAS NO FOLDER";
        return false;
    }
    // The lock QSettings itself takes to write the file, so that a key written meanwhile
    // by another object, thread or process is read here and kept.
    OwnerLockFile lock(filePath() + QStringLiteral(".lock"));
    if (!lock.tryLock(LockWaitMs)) {
        qWarning().noquote() << "NOT WRITTEN:" << filePath() << "CANNOT BE LOCKED, ERROR"
                             << lock.error();
        return false;
    }
    QSettings stored(filePath(), QSettings::IniFormat);
    stored.setIniCodec("UTF-8");
    if (stored.status() != QSettings::NoError) {
        // Rewriting what could not be read would lose it.
        qWarning().noquote() << "NOT WRITTEN:" << filePath() << "CANNOT BE READ, STATUS"
                             << stored.status();
        return false;
    }
    QVariantMap entries;
    for (const QString &name : stored.allKeys())
        entries.insert(name, stored.value(name));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        entries.insert(settingsKey(group, it.key()), it.value());

    const QDateTime before = QFileInfo(filePath()).lastModified();
    QString error;
    if (!DurableFile::write(filePath(), IniText::compose(entries), &error,
                            m_ownerOnly ? DurableFile::Access::OwnerOnly
                                        : DurableFile::Access::AsBefore)) {
        qWarning().noquote() << "NOT WRITTEN:" << error;
        return false;
    }
    markRewritten(filePath(), before);
    return true;
}

QString InitConfig::workDir() const
{
    return allUsersProfile() + QLatin1Char('/') + appWorkDir();
}

QString InitConfig::loggerPath() const
{
    return workDir() + QStringLiteral("/logs");
}

QString InitConfig::runPath() const
{
    return workDir() + QStringLiteral("/run");
}

QString InitConfig::translationsPath() const
{
    return workDir() + QStringLiteral("/translations");
}

QString InitConfig::locale() const
{
    return value(QStringLiteral("MAIN"), QStringLiteral("locale"), QStringLiteral("ru_RU"))
            .toString();
}

bool InitConfig::setlocale(const QLocale &locale)
{
    return setValue(QStringLiteral("MAIN"), QStringLiteral("locale"), locale.name());
}

void InitConfig::keepOwnerOnly()
{
    m_ownerOnly = true;
    const FolderOwnerRights rights(filePath());
    if (!rights.isHeld())
        qWarning().noquote() << "CANNOT RESTRICT" << filePath()
                             << "TO ITS OWNER:" << rights.errorString();
    else if (QFile::exists(filePath()) && !tightenToOwner())
        qWarning().noquote() << "CANNOT RESTRICT" << filePath() << "TO ITS OWNER";
}

bool InitConfig::tightenToOwner() const
{
    const FileDescriptor file = openSettingsFile(filePath());
    // From the file's own mode bits: QFile's permissions count what the running user may
    // do, and for root would give a file its user made read-only its write bit back.
    struct stat status = {};
    if (!file.isOpen() || ::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const mode_t groupAndOthers = S_IRWXG | S_IRWXO;
    if ((status.st_mode & groupAndOthers) == 0)
        return true;
    return ::fchmod(file.fd(), status.st_mode & 07777 & ~groupAndOthers) == 0;
}

void InitConfig::setAppWorkDir(const QString &name)
{
    workDirName() = name;
}

QString InitConfig::appWorkDir()
{
    return workDirName();
}

} // namespace qtkit
