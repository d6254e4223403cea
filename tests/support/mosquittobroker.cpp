#include "support/mosquittobroker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

constexpr int StartWaitMs = 10000;
constexpr int StopWaitMs = 5000;
constexpr int PortAttempts = 5;

QString mosquittoProgram()
{
    const QString inPath = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    if (!inPath.isEmpty())
        return inPath;
    return QStandardPaths::findExecutable(
            QStringLiteral("mosquitto"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    return probe.serverPort();
}

} // namespace

MosquittoBroker::MosquittoBroker() = default;

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

bool MosquittoBroker::start()
{
    if (isRunning())
        return true;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return false;
    }
    if (m_port != 0) {
        // Our old port: a socket of another process may hold it for a moment.
        for (int attempt = 0; attempt < PortAttempts; ++attempt) {
            if (launch())
                return true;
            QThread::msleep(200);
        }
        return false;
    }
    // Another process may take the probed port before the broker binds it.
    for (int attempt = 0; attempt < PortAttempts; ++attempt) {
        m_port = freeLoopbackPort();
        if (m_port != 0 && launch())
            return true;
    }
    m_port = 0;
    return false;
}

void MosquittoBroker::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        resume();
        // SIGTERM: the broker saves its retained objects before it ends.
        m_process->terminate();
        if (!m_process->waitForFinished(StopWaitMs)) {
            m_process->kill();
            m_process->waitForFinished(StopWaitMs);
        }
    }
    m_process.reset();
}

bool MosquittoBroker::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

void MosquittoBroker::pause()
{
    if (isRunning())
        ::kill(pid_t(m_process->processId()), SIGSTOP);
}

void MosquittoBroker::resume()
{
    if (isRunning())
        ::kill(pid_t(m_process->processId()), SIGCONT);
}

QString MosquittoBroker::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

bool MosquittoBroker::launch()
{
    const QString program = mosquittoProgram();
    if (program.isEmpty()) {
        m_error = QStringLiteral("mosquitto is not installed");
        return false;
    }
    QString config = QStringLiteral("listener %1 127.0.0.1\n"
                                    "allow_anonymous true\n"
                                    "persistence true\n"
                                    "persistence_location %2/\n"
                                    "set_tcp_nodelay true\n"
                                    "max_queued_messages 100000\n"
                                    "max_queued_bytes 0\n"
                                    "log_dest stderr\n"
                                    "log_type error\n")
                             .arg(m_port)
                             .arg(m_dir.path());
    // As root the broker would switch to its own user, who cannot write our folder.
    if (::geteuid() == 0)
        config += QStringLiteral("user root\n");
    QFile file(m_dir.filePath(QStringLiteral("mosquitto.conf")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(file.fileName());
        return false;
    }
    file.close();

    m_process = std::make_unique<QProcess>();
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start(program, {QStringLiteral("-c"), file.fileName()});
    if (!m_process->waitForStarted(StartWaitMs) || !waitUntilListening()) {
        m_error = QStringLiteral("mosquitto did not come up on port %1: %2 %3")
                          .arg(m_port)
                          .arg(m_process->errorString(),
                               QString::fromLocal8Bit(m_process->readAllStandardError()));
        stop();
        return false;
    }
    qputenv("RELAYD_ADDRESS", address().toUtf8());
    return true;
}

bool MosquittoBroker::waitUntilListening()
{
    const QDeadlineTimer deadline(StartWaitMs);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running)
            return false;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(500))
            return true;
        QThread::msleep(20);
    }
    return false;
}
