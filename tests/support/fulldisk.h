#pragma once

#include <QString>

// A folder on a disk that can be made full or read-only: a small tmpfs mounted on it
// where the machine allows mounting (as root on most machines), else every durable write
// of the process (qtkit::DurableFile) fails as such a disk fails it, through its test
// hook. Either way the code under test meets the failure; isMounted tells which.
//
//     FullDisk disk(folder);
//     ... write the files that are there before ...
//     disk.fill();
//     ... writes fail with ENOSPC, the files keep their content ...
//     disk.makeRoom();
//
// The folder must exist and be empty. The destructor undoes everything.
class FullDisk
{
public:
    explicit FullDisk(const QString &folder);
    ~FullDisk();

    bool isMounted() const { return m_mounted; }
    QString errorString() const { return m_error; }

    // No room left for a single byte. With roomLeft, that much stays free (in whole pages of
    // the disk): enough for a small file, such as a lock, and too little for a larger one.
    bool fill(qint64 roomLeft = 0);
    // Nothing can be written at all.
    bool makeReadOnly();
    // Room again, and writable.
    bool makeRoom();

private:
    bool run(const QString &program, const QStringList &arguments);

    QString m_folder;
    QString m_filler;
    bool m_mounted = false;
    QString m_error;
};
