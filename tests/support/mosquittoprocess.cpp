/*
 * Finds Mosquitto's programs, starts a broker and judges when it is ready. startBroker() runs the
 * process, then polls until the address accepts a connection and, for a port, until the process's
 * own descriptors show that it holds the listener. A failed start ends through stopBroker().
 * Nothing is kept between calls: the caller owns the QProcess and passes it in.
 */
#include "support/mosquittoprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSet>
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

// Whether the broker itself listens on the loopback port: another test's broker may have
// taken the port between its probe and the broker's own bind, and would answer for it.
bool listensItself(const QProcess &broker, const QString &address)
{
    // The ownership check covers TCP ports; for a path, the accepted connection is enough.
    if (address.startsWith(QLatin1Char('/')))
        return true;
    const quint16 port = quint16(address.section(QLatin1Char(':'), -1).toUInt());
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local
            = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QSet<QByteArray> sockets;
    // "sl local_address rem_address st ... uid timeout inode ...": 0A is a listening socket.
    for (const QByteArray &line : table.readAll().split('\n')) {
        // simplified() folds the column padding, so that the field numbers hold. The size check
        // skips the empty piece after the last line break.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 9 && fields.at(1) == local && fields.at(3) == "0A")
            sockets.insert("socket:[" + fields.at(9) + ']');
    }
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(broker.processId()));
    // A socket's descriptor is a link to "socket:[inode]", which is no existing file, so
    // QDir::System is needed to have it listed. Qt makes the target an absolute path, hence the
    // cut after the last slash.
    for (const QFileInfo &descriptor : descriptors.entryInfoList(QDir::Files | QDir::System)) {
        if (sockets.contains(
                    QFile::encodeName(descriptor.symLinkTarget().section(QLatin1Char('/'), -1))))
            return true;
    }
    return false;
}

bool waitUntilListening(const QProcess &broker, const QString &address, int msecs)
{
    const QDeadlineTimer deadline(msecs);
    while (!deadline.hasExpired()) {
        // A broker that has ended will not listen any more, so the rest of the time is not waited
        // out.
        if (broker.state() != QProcess::Running)
            return false;
        // One probe can block for up to half a second, so the wait may run somewhat past the
        // deadline.
        if (takesConnections(address) && listensItself(broker, address))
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
    // The sbin folders are often missing from an ordinary user's PATH.
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"),
                                                 QStringLiteral("/usr/local/sbin"),
                                                 QStringLiteral("/usr/bin")});
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    // Without a port given, the system picks a free one. The server closes on return, which frees
    // it for the broker.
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
    // Standard output is dropped, while standard error stays readable for the message below.
    broker.setStandardOutputFile(QProcess::nullDevice());
    broker.start(program, {QStringLiteral("-c"), config});
    if (broker.waitForStarted(msecs) && waitUntilListening(broker, address, msecs))
        return true;
    // Composed before stopBroker(), since ending the process can replace its errorString().
    error = QStringLiteral("mosquitto did not come up at %1: %2 %3")
                    .arg(address, broker.errorString(),
                         QString::fromLocal8Bit(broker.readAllStandardError()));
    stopBroker(broker, msecs);
    return false;
}
