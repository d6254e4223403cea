#include "qtsolutions/boundedprocess.h"

#include <QProcess>

BoundedProcess::Result BoundedProcess::run(const QString &program, const QStringList &arguments,
                                           int timeoutMs)
{
    Result result;
    QProcess process;
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs)) {
        result.failure = process.errorString();
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.failure = QStringLiteral("no end within %1 ms, killed").arg(timeoutMs);
        return result;
    }
    result.output = process.readAllStandardOutput();
    result.errorOutput = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit) {
        result.failure = QStringLiteral("crashed");
        return result;
    }
    result.exited = true;
    result.exitCode = process.exitCode();
    return result;
}
