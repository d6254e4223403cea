#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace svcwarden {

// The services manager's queue file: a JSON object with "defaultExePath" (a folder or
// null) and "services", one object per program with "name", "exePath", "workDir" (each a
// text or null), "description" and "params" (a list of texts). Names keep the ".exe" of the
// Windows installation.
class ServiceQueue
{
public:
    struct Program
    {
        QString name;
        QString exePath;
        QString workDir;
        QStringList params;

        // The file to run: "exePath" when given; else the name (without ".exe" when no
        // file has it) in the queue's default folder when given, else in the first of
        // the folders that holds it. Empty when there is none.
        QString executable(const QString &defaultExePath, const QStringList &folders) const;

        bool operator==(const Program &other) const;
        bool operator!=(const Program &other) const { return !(*this == other); }
    };

    // False, with the reason in error, for a file that cannot be read or holds no queue;
    // a row of the wrong form makes the whole queue wrong, so that no half of a queue runs.
    bool read(const QString &path, QString *error);
    bool parse(const QByteArray &bytes, QString *error);

    QString defaultExePath() const { return m_defaultExePath; }
    QList<Program> programs() const { return m_programs; }

private:
    QString m_defaultExePath;
    QList<Program> m_programs;
};

} // namespace svcwarden
