#include "qtkit/initconfig.h"

#include "qtkit/dircreator.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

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

} // namespace

InitConfig::InitConfig(const QString &path, bool ownFile)
    : FileConfigHelper(expandProfile(path))
    , m_ownFile(ownFile)
{
    if (m_ownFile)
        DirCreator::checkAndCreate(settingsPath());
}

QVariant InitConfig::value(const QString &group, const QString &key, const QVariant &defaultValue) const
{
    QMutexLocker locker(&m_mutex);
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings.value(settingsKey(group, key), defaultValue);
}

bool InitConfig::setValue(const QString &group, const QString &key, const QVariant &value)
{
    QMutexLocker locker(&m_mutex);
    if (!DirCreator::checkAndCreate(settingsPath()))
        return false;
    // QSettings writes in place; going through a scratch copy and QSaveFile means a
    // crash in the middle leaves the previous file whole.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const QString scratchPath = scratch.filePath(QStringLiteral("config.ini"));
    if (QFileInfo::exists(filePath()) && !QFile::copy(filePath(), scratchPath))
        return false;
    {
        QSettings settings(scratchPath, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        settings.setValue(settingsKey(group, key), value);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    QFile source(scratchPath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(filePath());
    if (!target.open(QIODevice::WriteOnly))
        return false;
    target.write(source.readAll());
    return target.commit();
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
    return value(QStringLiteral("MAIN"), QStringLiteral("locale"), QStringLiteral("ru_RU")).toString();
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
