#include "deployedbroker.h"

#include "support/mosquittoprocess.h"
#include "support/privateetcprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int ScriptWaitMs = 30000;
constexpr int StartWaitMs = 10000;
constexpr int StopWaitMs = 5000;

// The account mosquitto becomes when root starts it.
const char BrokerAccount[] = "mosquitto";

const QFile::Permissions OpenToPassThrough = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                             | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                             | QFile::ExeOther;

} // namespace

DeployedBroker::DeployedBroker(const QString &deployDir)
    : m_deployDir(deployDir)
{ }

DeployedBroker::~DeployedBroker()
{
    // The destructor's body runs before the members are destroyed, so the broker is stopped while
    // its folder still exists.
    stop();
}

bool DeployedBroker::start(const QString &sudoUser)
{
    // QTemporaryDir makes its folder at construction, where a failure cannot be returned; it is
    // reported here instead.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return false;
    }
    // The temporary folder is its maker's only; the accounts must reach their files.
    if (!QFile::setPermissions(m_dir.path(), OpenToPassThrough)) {
        m_error = QStringLiteral("cannot open %1 to other accounts").arg(m_dir.path());
        return false;
    }
    return makeSocketFolder() && writeUsermodStandIn() && runAccountsScript(sudoUser, {})
           && launch();
}

QString DeployedBroker::profile() const
{
    return m_dir.filePath(QStringLiteral("profile"));
}

QString DeployedBroker::address() const
{
    return m_dir.filePath(QStringLiteral("lib/relayd.sock"));
}

QStringList DeployedBroker::groupChanges() const
{
    QFile calls(m_dir.filePath(QStringLiteral("usermod.calls")));
    if (!calls.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(calls.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool DeployedBroker::makeSocketFolder()
{
    const QString folder = m_dir.filePath(QStringLiteral("lib"));
    const passwd *broker = ::getpwnam(BrokerAccount);
    if (!broker) {
        m_error = QStringLiteral("this computer has no account %1, which the broker becomes")
                          .arg(QLatin1String(BrokerAccount));
        return false;
    }
    // With mode 0755 an ordinary account can create entries only in a folder it owns, so the
    // broker's account must own the one its socket goes into. Giving a folder away with chown
    // takes root.
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, OpenToPassThrough)
        || ::chown(QFile::encodeName(folder).constData(), broker->pw_uid, 0) != 0) {
        m_error = QStringLiteral("cannot give %1 to the broker's account").arg(folder);
        return false;
    }
    return true;
}

bool DeployedBroker::writeUsermodStandIn()
{
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    QFile standIn(bin + QStringLiteral("/usermod"));
    // "$*" joins the arguments with spaces into one line, and the echo ends with status 0, so the
    // accounts script sees its usermod succeed. The quotes keep a path with spaces in one piece.
    const QByteArray script = "#!/bin/sh\necho \"$*\" >>'"
                              + QFile::encodeName(m_dir.filePath(QStringLiteral("usermod.calls")))
                              + "'\n";
    // The flush brings out a write error here, while it can still be reported, rather than at
    // closing.
    if (!QDir().mkpath(bin) || !standIn.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || standIn.write(script) != script.size() || !standIn.flush()
        || !standIn.setPermissions(OpenToPassThrough)) {
        m_error = QStringLiteral("cannot write %1").arg(standIn.fileName());
        return false;
    }
    return true;
}

bool DeployedBroker::runAccountsScript(const QString &sudoUser, const QStringList &arguments)
{
    PrivateEtcProcess script;
    if (!script.prepare()) {
        m_error = script.errorText();
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SUDO_USER"), sudoUser);
    environment.insert(QStringLiteral("PATH"), m_dir.filePath(QStringLiteral("bin"))
                                                       + QLatin1Char(':')
                                                       + environment.value(QStringLiteral("PATH")));
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(m_deployDir + QStringLiteral("/relayd-accounts"),
                 QStringList {QStringLiteral("--broker-dir"),
                              m_dir.filePath(QStringLiteral("broker")), QStringLiteral("--profile"),
                              profile()}
                         + arguments);
    // False if the script did not start or ran out of time. The output is read before the outcome
    // is judged, so scriptOutput() also holds what a failed run wrote.
    const bool ended = script.waitForFinished(ScriptWaitMs);
    m_scriptOutput = script.readAll();
    if (!ended || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        m_error = QStringLiteral("relayd-accounts failed: %1 %2")
                          .arg(script.errorString(), QString::fromLocal8Bit(m_scriptOutput));
        return false;
    }
    return true;
}

bool DeployedBroker::restart()
{
    stop();
    return launch();
}

bool DeployedBroker::writeConfig(const QString &path)
{
    QFile source(m_deployDir + QStringLiteral("/relayd.conf"));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_error = QStringLiteral("cannot read %1").arg(source.fileName());
        return false;
    }
    const QString broker = m_dir.filePath(QStringLiteral("broker"));
    // The patterns are anchored at the line's start, so a commented-out setting does not match. A
    // line "listener 0 /run/x.sock" has its path replaced by address(), while "listener 1883"
    // matches none of them.
    const QList<QPair<QRegularExpression, QString>> changes {
            {QRegularExpression(QStringLiteral("^listener\\s+0\\s+/\\S+$")),
             QStringLiteral("listener 0 %1").arg(address())},
            {QRegularExpression(QStringLiteral("^password_file\\s.*")),
             QStringLiteral("password_file %1/relayd.passwd").arg(broker)},
            {QRegularExpression(QStringLiteral("^acl_file\\s.*")),
             QStringLiteral("acl_file %1/relayd.acl").arg(broker)},
            {QRegularExpression(QStringLiteral("^persistence\\s.*")),
             QStringLiteral("persistence false")},
    };
    // Counts the lines each pattern changed. Exactly one is required: with 0 the broker would run
    // without the intended setting, and with 2 the deployed file has a duplicate that this copy
    // would hide.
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
    // The socket is all it listens on.
    if (lines.filter(QRegularExpression(QStringLiteral("^\\s*listener\\b"))).size() != 1) {
        m_error = QStringLiteral("%1 listens elsewhere than on its socket").arg(source.fileName());
        return false;
    }
    // Opened only after all the checks, so a deployed file that fails them leaves the previous
    // copy untouched.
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
    // A failed start clears the pointer again, so outside this method a non-null m_process means
    // that the broker was started and still has to be stopped.
    if (!startBroker(*m_process, config, address(), StartWaitMs, m_error)) {
        m_process.reset();
        return false;
    }
    return true;
}

void DeployedBroker::stop()
{
    // Nothing to do after a failed start or an earlier stop; restart() and the destructor rely on
    // this.
    if (!m_process)
        return;
    stopBroker(*m_process, StopWaitMs);
    m_process.reset();
}
