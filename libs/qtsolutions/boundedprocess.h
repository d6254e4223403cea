#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a program with an argument list, never through a shell, and waits for its end in
// the calling thread, at most a given time; a program still running then is killed, so
// that a stuck program cannot hang its caller.
class BoundedProcess
{
public:
    struct Result
    {
        // The program ran and exited on its own (it neither crashed nor was killed).
        bool exited = false;
        int exitCode = -1;
        QByteArray output;
        QByteArray errorOutput;
        // What went wrong when it did not exit on its own.
        QString failure;

        bool succeeded() const { return exited && exitCode == 0; }
    };

    static Result run(const QString &program, const QStringList &arguments, int timeoutMs);
};
