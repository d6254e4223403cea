#include "deployedbroker.h"

#include "support/mosquittoprocess.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

constexpr int ScriptWaitMs = 30000;
constexpr int StartWaitMs = 10000;
constexpr int StopWaitMs = 5000;
constexpr int PortAttempts = 5;

} // namespace

DeployedBroker::DeployedBroker(const QString &deployDir)
    : m_deployDir(deployDir)
{ }

DeployedBroker::~DeployedBroker()
{
    stop();
}

bool DeployedBroker::start(const QString &sudoUser)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return false;
    }
    // The temporary folder is its maker's only; the accounts must reach their files.
    if (!QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     | QFile::ReadGroup | QFile::ExeGroup
                                                     | QFile::ReadOther | QFile::ExeOther)) {
        m_error = QStringLiteral("cannot open %1 to other accounts").arg(m_dir.path());
        return false;
    }
    if (!deployAccounts(sudoUser))
        return false;
    // Another process may take the probed port before the broker binds it.
    for (int attempt = 0; attempt < PortAttempts; ++attempt) {
        m_port = freeLoopbackPort();
        if (m_port != 0 && launch())
            return true;
    }
    return false;
}

QString DeployedBroker::profile() const
{
    return m_dir.filePath(QStringLiteral("profile"));
}

QString DeployedBroker::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

bool DeployedBroker::deployAccounts(const QString &sudoUser)
{
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SUDO_USER"), sudoUser);
    script.setProcessEnvironment(environment);
    script.start(m_deployDir + QStringLiteral("/relayd-accounts"),
                 {QStringLiteral("--broker-dir"), m_dir.filePath(QStringLiteral("broker")),
                  QStringLiteral("--profile"), profile()});
    if (!script.waitForFinished(ScriptWaitMs) || script.exitStatus() != QProcess::NormalExit
        || script.exitCode() != 0) {
        m_error = QStringLiteral("relayd-accounts failed: %1 %2")
                          .arg(script.errorString(),
                               QString::fromLocal8Bit(script.readAllStandardError()));
        return false;
    }
    return true;
}

bool DeployedBroker::writeConfig(const QString &path)
{
    QFile source(m_deployDir + QStringLiteral("/relayd.conf"));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_error = QStringLiteral("cannot read %1").arg(source.fileName());
        return false;
    }
    const QString broker = m_dir.filePath(QStringLiteral("broker"));
    const QList<QPair<QRegularExpression, QString>> changes {
            {QRegularExpression(QStringLiteral("^listener\\s+\\d+")),
             QStringLiteral("listener %1").arg(m_port)},
            {QRegularExpression(QStringLiteral("^password_file\\s.*")),
             QStringLiteral("password_file %1/relayd.passwd").arg(broker)},
            {QRegularExpression(QStringLiteral("^acl_file\\s.*")),
             QStringLiteral("acl_file %1/relayd.acl").arg(broker)},
            {QRegularExpression(QStringLiteral("^persistence\\s.*")),
             QStringLiteral("persistence false")},
    };
    QVector<int> made(changes.size(), 0);
    QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        for (int i = 0; i < changes.size(); ++i) {
            if (line.contains(changes.at(i).first)) {
                line.replace(changes.at(i).first, changes.at(i).second);
                ++made[i];
            }
        }
    }
    for (int i = 0; i < changes.size(); ++i) {
        if (made.at(i) != 1) {
            m_error = QStringLiteral("%1 no longer has one line like \"%2\"")
                              .arg(source.fileName(), changes.at(i).first.pattern());
            return false;
        }
    }
    QFile config(path);
    const QByteArray content = lines.join(QLatin1Char('\n')).toUtf8();
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || config.write(content) != content.size() || !config.flush()) {
        m_error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

bool DeployedBroker::launch()
{
    const QString config = m_dir.filePath(QStringLiteral("broker/relayd.conf"));
    if (!writeConfig(config))
        return false;
    m_process = std::make_unique<QProcess>();
    if (!startBroker(*m_process, config, address(), StartWaitMs, m_error)) {
        m_process.reset();
        return false;
    }
    return true;
}

void DeployedBroker::stop()
{
    if (!m_process)
        return;
    stopBroker(*m_process, StopWaitMs);
    m_process.reset();
}
