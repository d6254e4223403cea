#include "qtkit/initconfig.h"

#include "qtkit/dircreator.h"

#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QSettings>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr QFileDevice::Permissions GroupAndOthers
        = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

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
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings.value(settingsKey(group, key), defaultValue);
}

bool InitConfig::setValue(const QString &group, const QString &key, const QVariant &value)
{
    if (!DirCreator::checkAndCreate(settingsPath()))
        return false;
    if (m_ownerOnly && !createOwnerOnly()) {
        qWarning().noquote() << "NOT WRITTEN: CANNOT KEEP" << filePath() << "TO ITS OWNER";
        return false;
    }
    // QSettings reads the file again under a lock file before it writes, so that a key
    // written meanwhile by another object, thread or process is kept, and it replaces the
    // file through a temporary one, so that a crash never leaves half a file behind.
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.setAtomicSyncRequired(true);
    settings.setValue(settingsKey(group, key), value);
    settings.sync();
    return settings.status() == QSettings::NoError;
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
    if (QFile::exists(filePath()) && !tightenToOwner())
        qWarning().noquote() << "CANNOT RESTRICT" << filePath() << "TO ITS OWNER";
}

bool InitConfig::createOwnerOnly() const
{
    // Created empty with its final rights rather than tightened after the first write, so
    // that there is no moment in which another user could open it. A later atomic write
    // replaces the file with one of the same rights.
    const int fd = ::open(QFile::encodeName(filePath()).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST && tightenToOwner();
}

bool InitConfig::tightenToOwner() const
{
    QFile file(filePath());
    const QFileDevice::Permissions permissions = file.permissions();
    if (!(permissions & GroupAndOthers))
        return true;
    return file.setPermissions(permissions & ~GroupAndOthers);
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
