#include "support/mosquittoprocess.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

bool takesConnections(const QString &address)
{
    if (address.startsWith(QLatin1Char('/'))) {
        QLocalSocket probe;
        probe.connectToServer(address);
        return probe.waitForConnected(500);
    }
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost,
                        quint16(address.section(QLatin1Char(':'), -1).toUInt()));
    return probe.waitForConnected(500);
}

bool waitUntilListening(const QProcess &broker, const QString &address, int msecs)
{
    const QDeadlineTimer deadline(msecs);
    while (!deadline.hasExpired()) {
        if (broker.state() != QProcess::Running)
            return false;
        if (takesConnections(address))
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

bool startBroker(QProcess &broker, const QString &config, const QString &address, int msecs,
                 QString &error)
{
    const QString program = mosquittoProgram(QStringLiteral("mosquitto"));
    if (program.isEmpty()) {
        error = QStringLiteral("mosquitto is not installed");
        return false;
    }
    broker.setStandardOutputFile(QProcess::nullDevice());
    broker.start(program, {QStringLiteral("-c"), config});
    if (broker.waitForStarted(msecs) && waitUntilListening(broker, address, msecs))
        return true;
    error = QStringLiteral("mosquitto did not come up at %1: %2 %3")
                    .arg(address, broker.errorString(),
                         QString::fromLocal8Bit(broker.readAllStandardError()));
    stopBroker(broker, msecs);
    return false;
}
