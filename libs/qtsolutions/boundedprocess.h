#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

// Runs a program with an argument list, never through a shell, and waits for its end in
// the calling thread, at most a given time; a program still running then is killed, so
// that a stuck program cannot hang its caller. Another thread may cut the wait short
// through the flag: the program is then killed as well.
class BoundedProcess
{
public:
    // How the program ended: on its own, or not at all.
    enum class End { Exited, NotStarted, Killed, Crashed };

    struct Result
    {
        // Exited: the program ran and exited on its own (it neither crashed nor was killed).
        End end = End::NotStarted;
        int exitCode = -1;
        QByteArray output;
        QByteArray errorOutput;
        // What went wrong when it did not exit on its own.
        QString failure;

        bool exited() const { return end == End::Exited; }
        bool succeeded() const { return exited() && exitCode == 0; }
    };

    // How often a wait looks at the flag.
    static constexpr int CANCEL_CHECK_MS = 50;

    static Result run(const QString &program, const QStringList &arguments, int timeoutMs,
                      const std::atomic<bool> *cancelled = nullptr);
};
