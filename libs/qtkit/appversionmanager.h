#pragma once

#include "qtkit/appversion.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace qtkit {

// Process-wide registry of program versions and translation base names.
class AppVersionManager
{
public:
    static void addVersion(const QString &program, const AppVersion &version);
    static QList<QPair<QString, AppVersion>> getVersions();
    static AppVersion version(const QString &program);

    static void addLocalisation(const QString &baseName);
    // In registration order, each name once.
    static QStringList localisations();
};

} // namespace qtkit
