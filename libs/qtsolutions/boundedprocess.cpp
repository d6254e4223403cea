/*
 * Runs a program and waits for it in short slices, so that both a time limit and a cancel flag can
 * end the wait. The result starts as NotStarted and is changed only once the program has been
 * killed, has crashed or has exited.
 */
#include "qtsolutions/boundedprocess.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace {

bool isSet(const std::atomic<bool> *flag)
{
    return flag && flag->load();
}

} // namespace

BoundedProcess::Result BoundedProcess::run(const QString &program, const QStringList &arguments,
                                           int timeoutMs, const std::atomic<bool> *cancelled)
{
    Result result;
    if (isSet(cancelled)) {
        result.failure = QStringLiteral("cancelled");
        return result;
    }
    // The clock starts before the program does, so a slow start uses up part of the same time.
    const QDeadlineTimer deadline(timeoutMs);
    QProcess process;
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs)) {
        result.failure = process.errorString();
        return result;
    }
    // With 120 ms allowed the waits are about 50, 50 and 20 ms. A wait also returns false when the
    // program has already ended, which is why the state is checked as well.
    while (!process.waitForFinished(int(qMin<qint64>(CANCEL_CHECK_MS, deadline.remainingTime())))
           && process.state() != QProcess::NotRunning) {
        const bool stopped = isSet(cancelled);
        if (!stopped && !deadline.hasExpired())
            continue;
        process.kill();
        // Waits for the killed program to be gone before process is destroyed. Its output is not
        // collected, so both output fields stay empty.
        process.waitForFinished();
        result.end = End::Killed;
        result.failure = stopped ? QStringLiteral("cancelled, killed")
                                 : QStringLiteral("no end within %1 ms, killed").arg(timeoutMs);
        return result;
    }
    result.output = process.readAllStandardOutput();
    result.errorOutput = process.readAllStandardError();
    // Output is read before this test, so a crashed program's output reaches the caller too.
    if (process.exitStatus() != QProcess::NormalExit) {
        result.end = End::Crashed;
        result.failure = QStringLiteral("crashed");
        return result;
    }
    result.end = End::Exited;
    result.exitCode = process.exitCode();
    return result;
}
