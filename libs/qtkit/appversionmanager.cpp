/*
 * Keeps program versions and translation base names in one process-wide registry. Its methods take
 * the same mutex before touching either list, and the getters return copies, so a result stays
 * usable while other threads register more.
 */
#include "qtkit/appversionmanager.h"

#include <QMutex>

namespace qtkit {

namespace {

struct Registry
{
    QMutex mutex;
    QList<QPair<QString, AppVersion>> versions;
    QStringList localisations;
};

Registry &registry()
{
    // Built at the first call, so it is ready even for registrations made during static
    // initialisation.
    static Registry r;
    return r;
}

} // namespace

void AppVersionManager::addVersion(const QString &program, const AppVersion &version)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    for (auto &entry : r.versions) {
        if (entry.first == program) {
            // Registering a program again replaces its version but keeps its place in the list.
            entry.second = version;
            return;
        }
    }
    r.versions.append({program, version});
}

QList<QPair<QString, AppVersion>> AppVersionManager::getVersions()
{
    QMutexLocker locker(&registry().mutex);
    return registry().versions;
}

AppVersion AppVersionManager::version(const QString &program)
{
    QMutexLocker locker(&registry().mutex);
    for (const auto &entry : qAsConst(registry().versions)) {
        if (entry.first == program)
            return entry.second;
    }
    // An unknown program gets a default AppVersion.
    return {};
}

void AppVersionManager::addLocalisation(const QString &baseName)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    if (!r.localisations.contains(baseName))
        r.localisations.append(baseName);
}

QStringList AppVersionManager::localisations()
{
    QMutexLocker locker(&registry().mutex);
    return registry().localisations;
}

} // namespace qtkit
