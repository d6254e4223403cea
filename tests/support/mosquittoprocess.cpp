#include "support/mosquittoprocess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

bool waitUntilListening(const QProcess &broker, quint16 port, int msecs)
{
    const QDeadlineTimer deadline(msecs);
    while (!deadline.hasExpired()) {
        if (broker.state() != QProcess::Running)
            return false;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(500))
            return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace

QString mosquittoProgram(const QString &name)
{
    const QString inPath = QStandardPaths::findExecutable(name);
    if (!inPath.isEmpty())
        return inPath;
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"),
                                                 QStringLiteral("/usr/local/sbin"),
                                                 QStringLiteral("/usr/bin")});
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    return probe.serverPort();
}

void stopBroker(QProcess &broker, int msecs)
{
    if (broker.state() == QProcess::NotRunning)
        return;
    broker.terminate();
    if (!broker.waitForFinished(msecs)) {
        broker.kill();
        broker.waitForFinished(msecs);
    }
}

bool startBroker(QProcess &broker, const QString &config, quint16 port, int msecs, QString &error)
{
    const QString program = mosquittoProgram(QStringLiteral("mosquitto"));
    if (program.isEmpty()) {
        error = QStringLiteral("mosquitto is not installed");
        return false;
    }
    broker.setStandardOutputFile(QProcess::nullDevice());
    broker.start(program, {QStringLiteral("-c"), config});
    if (broker.waitForStarted(msecs) && waitUntilListening(broker, port, msecs))
        return true;
    error = QStringLiteral("mosquitto did not come up on port %1: %2 %3")
                    .arg(port)
                    .arg(broker.errorString(),
                         QString::fromLocal8Bit(broker.readAllStandardError()));
    stopBroker(broker, msecs);
    return false;
}
