#pragma once

#include <QProcess>
#include <QString>

// A shared lock on a folder that another process holds, with the rights of another account
// when one is named (which takes root), until this goes:
//
//     LockHolder lock(folder, LockHolder::Kind::Record, QStringLiteral("nobody"));
//     QVERIFY(lock.holds());
class LockHolder
{
public:
    enum class Kind {
        // A record lock, as a service's presence takes it.
        Record,
        // A lock of the open file, which tells no process.
        OpenFile,
    };

    LockHolder(const QString &folder, Kind kind, const QString &account = QString());
    ~LockHolder();
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    // Waits until the lock is taken; false when it cannot be.
    bool holds();

private:
    QProcess m_process;
};
