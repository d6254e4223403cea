#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace svcwarden {

// The services manager's queue file: a JSON object with "defaultExePath" (a folder or
// null) and "services", one object per program with "name", "exePath", "workDir" (each a
// text or null), "description" and "params" (a list of texts). Names keep the ".exe" of the
// Windows installation. Its programs run with the rights of the account that owns it.
class ServiceQueue
{
public:
    // Owned by the account the warden runs as, until a file says otherwise.
    ServiceQueue();

    struct Program
    {
        QString name;
        QString exePath;
        QString workDir;
        QStringList params;

        // The whole path of the file to run: "exePath" when given; else the name (without
        // ".exe" when no file has it) in the queue's default folder when given, else in the
        // first of the folders that holds it. Empty when there is none.
        QString executable(const QString &defaultExePath, const QStringList &folders) const;
        // The name without ".exe", in lower case: what systemd names the sockets it passes
        // for the program by. No two programs of a queue share it.
        QString socketName() const;

        bool operator==(const Program &other) const;
        bool operator!=(const Program &other) const { return !(*this == other); }
    };

    // False, with the reason in error, for a file that cannot be read, is refused (see
    // QueueFile) or holds no queue; a row of the wrong form makes the whole queue wrong, so
    // that no half of a queue runs. Relative paths of the file are taken from its folder,
    // however the warden was started.
    bool read(const QString &path, QString *error);
    bool parse(const QByteArray &bytes, QString *error);

    QString defaultExePath() const { return m_defaultExePath; }
    QList<Program> programs() const { return m_programs; }
    uid_t owner() const { return m_owner; }

private:
    uid_t m_owner;
    QString m_defaultExePath;
    QList<Program> m_programs;
};

} // namespace svcwarden
