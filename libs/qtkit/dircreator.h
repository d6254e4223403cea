#pragma once

#include <QFileDevice>
#include <QString>

namespace qtkit {

class DirCreator
{
public:
    // Every account of the computer reaches the profile folder, and what the programs keep
    // there (checks, receipts, settings, logs) is their owner's business alone.
    static constexpr QFileDevice::Permissions DEFAULT_ALL
            = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

    // Creates the folder and its missing parents, each with exactly these permissions
    // whatever the umask; a folder that is there keeps its own. True when it exists
    // afterwards.
    static bool checkAndCreate(const QString &path,
                               QFileDevice::Permissions permissions = DEFAULT_ALL);

    // The folder, as an absolute path, when it is there; else the nearest folder above it
    // that is.
    static QString nearestExisting(const QString &path);
};

} // namespace qtkit
