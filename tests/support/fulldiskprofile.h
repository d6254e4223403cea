#pragma once

#include "support/environmentoverride.h"
#include "support/fulldisk.h"

#include <QTemporaryDir>

#include <memory>

// An all-users profile of its own for as long as it lives, whose settings folder
// "TELVO/.config" sits on a FullDisk: the settings files of both programs are written
// there, and the test makes that disk full or read-only when it wants the writes to fail.
//
//     FullDiskProfile profile;
//     ... write the settings that are there before ...
//     QVERIFY(profile.disk().fill());
//
// The destructor gives the environment its old profile back.
class FullDiskProfile
{
public:
    FullDiskProfile();
    ~FullDiskProfile();

    // The profile folder; beside the settings folder, on a disk with room.
    QString path() const { return m_dir.path(); }
    FullDisk &disk() { return *m_disk; }

private:
    EnvironmentOverride m_environment;
    QTemporaryDir m_dir;
    std::unique_ptr<FullDisk> m_disk;
};
