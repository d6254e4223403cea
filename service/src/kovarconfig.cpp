/*
 * Names the service's INI file and places the tables folder under the working folder.
 */
#include "kovarconfig.h"

const char KovarConfig::PATH[] = "%1/TELVO/.config/kovar.conf";

KovarConfig::KovarConfig()
    : qtkit::InitConfig(QString::fromLatin1(PATH), false)
{ }

KovarConfig::~KovarConfig() = default;

QString KovarConfig::tablesPath() const
{
    return QStringLiteral("%1/tables").arg(workDir());
}
