/*
 * Derives the fiscal core's working paths from the base class's folders and reads two numbers of
 * the "FS" group. The table, client queue and backup folders hang off workDir() and are made
 * during construction, whereas the services queue lies under settingsPath() and is only named.
 */
#include "settings/zunderconfig.h"

#include "qtkit/dircreator.h"

#include <QDir>

namespace {
const char *const FilePath = "%1/TELVO/.config/zunder.conf";
const QString FsGroup = QStringLiteral("FS");
} // namespace

ZunderConfig::ZunderConfig()
    : qtkit::InitConfig(QString::fromLatin1(FilePath), false)
{
    for (const QString &folder : {tablesPath(), clientQueuePath(), dbakPath()})
        qtkit::DirCreator::checkAndCreate(folder, qtkit::DirCreator::DEFAULT_ALL);
}

QString ZunderConfig::servicesQueuePath() const
{
    return QDir::fromNativeSeparators(QStringLiteral("%1/svcwarden/services.q"))
            .arg(settingsPath());
}

QString ZunderConfig::tablesPath() const
{
    return QStringLiteral("%1/tables").arg(workDir());
}

QString ZunderConfig::clientQueuePath() const
{
    return QStringLiteral("%1/clientqueue").arg(workDir());
}

QString ZunderConfig::dbakPath() const
{
    return QStringLiteral("%1/dbak").arg(workDir());
}

// The file sits in the dbak folder that the constructor has checked; the file itself is not
// created here.
QString ZunderConfig::checkBakPath() const
{
    return QStringLiteral("%1/%2").arg(dbakPath(), QStringLiteral("check.bak"));
}

int ZunderConfig::fsI2CDev() const
{
    return value(FsGroup, QStringLiteral("fsI2CDev"), 0).toInt();
}

// Falls back to 2, unlike fsI2CDev(), which falls back to 0. Text that is not a number reads as 0
// in both.
int ZunderConfig::fsI2CSlave() const
{
    return value(FsGroup, QStringLiteral("fsI2CSlave"), 2).toInt();
}
