#pragma once

#include <QString>

// The service's version record and translation name, registered once at start.
class KovarVersion
{
public:
    static const char PROGRAM[];
    static const char NUMBER[];

    // The compiler's build date ("Feb  7 2018") and time ("16:37:06") as ISO 8601 text.
    static QString isoBuildTime(const QString &date, const QString &time);
    // Registers this build's version and the localisation with qtkit::AppVersionManager.
    static void registerBuild();
};
