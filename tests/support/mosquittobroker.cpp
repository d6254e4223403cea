/*
 * Sets up a private Mosquitto in a temporary folder and runs it as a child process. start()
 * settles the address and calls launch(), which rewrites the accounts, the access list and the
 * configuration on each attempt, hands a new process to startBroker() and sets the environment
 * once the broker answers. stop() and kill() drop m_process, while the folder and m_port outlive
 * them, which is what lets a later start() return to the same address and store. A failing step
 * leaves its reason in m_error.
 */
#include "support/mosquittobroker.h"

#include "support/mosquittoprocess.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

// Milliseconds for each wait by itself: one run of mosquitto_passwd, the start of the broker's
// process, the wait for its listener and the ending of a failed one. A failing launch() can
// therefore take longer than this.
constexpr int StartWaitMs = 10000;
constexpr int StopWaitMs = 5000;
constexpr int PortAttempts = 5;

QString randomPassword()
{
    // Base 36 gives digits and lowercase letters, so the password holds no line break that would
    // split it on standard input or in the account file. Each half has up to 13 characters and is
    // not padded, so the length varies.
    return QString::number(QRandomGenerator::system()->generate64(), 36)
           + QString::number(QRandomGenerator::system()->generate64(), 36);
}

} // namespace

MosquittoBroker::MosquittoBroker(Listener listener)
    : m_listener(listener)
    , m_user(QStringLiteral("kovar-test"))
    , m_password(randomPassword())
{ }

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

bool MosquittoBroker::start()
{
    // A running broker is left as it is, so an outsider added meanwhile is unknown to it until the
    // next launch().
    if (isRunning())
        return true;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return false;
    }
    // The socket lies in our own folder, where no port has to be won from other processes, so one
    // attempt is enough.
    if (m_listener == Listener::Socket)
        return launch();
    // A port other than 0 comes from an earlier successful start. It is kept even when these
    // attempts fail, since clients may still hold the address.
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
    // Back to 0, so that the next start() probes for new ports instead of insisting on the last
    // one that failed.
    m_port = 0;
    return false;
}

void MosquittoBroker::stop()
{
    if (!m_process)
        return;
    // A process frozen by pause() does not act on SIGTERM until it is continued: without this the
    // wait would run out and SIGKILL would cost the broker its save.
    resume();
    stopBroker(*m_process, StopWaitMs);
    m_process.reset();
}

void MosquittoBroker::kill()
{
    if (!m_process)
        return;
    // SIGKILL also ends a frozen process, so no resume() is needed here.
    m_process->kill();
    m_process->waitForFinished(StopWaitMs);
    m_process.reset();
}

bool MosquittoBroker::forgetStore()
{
    // A running broker holds its state in memory and would write it out again when it stops,
    // undoing the removal. A store that does not exist counts as forgotten.
    if (isRunning())
        return false;
    QFile store(m_dir.filePath(QStringLiteral("mosquitto.db")));
    return !store.exists() || store.remove();
}

bool MosquittoBroker::isRunning() const
{
    // A broker that ended by itself leaves m_process set, so the state is asked too. A paused one
    // still counts as running, which resume() relies on.
    return m_process && m_process->state() == QProcess::Running;
}

void MosquittoBroker::pause()
{
    // The check matters: processId() is 0 for a process that is not running, and a signal to pid 0
    // goes to the test's own process group.
    if (isRunning())
        ::kill(pid_t(m_process->processId()), SIGSTOP);
}

void MosquittoBroker::resume()
{
    if (isRunning())
        ::kill(pid_t(m_process->processId()), SIGCONT);
}

void MosquittoBroker::addOutsider(const QString &user, const QString &password)
{
    m_outsiders.append({user, password});
}

QString MosquittoBroker::accountFile() const
{
    return m_dir.filePath(QStringLiteral("relayd.account"));
}

QString MosquittoBroker::address() const
{
    if (m_listener == Listener::Socket)
        return m_dir.filePath(QStringLiteral("relayd.sock"));
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

bool MosquittoBroker::writeFile(const QString &name, const QByteArray &content)
{
    QFile file(m_dir.filePath(name));
    // The permissions are narrowed before the content is written, so a password does not lie in a
    // file that others can read. flush() brings out a write error here, while it can still be
    // reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || file.write(content) != content.size() || !file.flush()) {
        m_error = QStringLiteral("cannot write %1").arg(file.fileName());
        return false;
    }
    return true;
}

bool MosquittoBroker::writeAccounts()
{
    const QString program = mosquittoProgram(QStringLiteral("mosquitto_passwd"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("mosquitto_passwd is not installed");
        return false;
    }
    // In the access list the topic lines belong to the user line above them. An outsider "eve"
    // adds "user eve" and "topic readwrite eve/#".
    QByteArray acl = QStringLiteral("user %1\ntopic readwrite relayd/#\n").arg(m_user).toUtf8();
    QList<QPair<QString, QString>> accounts {{m_user, m_password}};
    for (const auto &outsider : qAsConst(m_outsiders)) {
        accounts.append(outsider);
        acl += QStringLiteral("user %1\ntopic readwrite %1/#\n").arg(outsider.first).toUtf8();
    }
    const QString passwords = m_dir.filePath(QStringLiteral("relayd.passwd"));
    // The password file is rebuilt from nothing at each launch. The first account finds no file
    // and passes -c to create it; with -c on the later ones too, each would overwrite the accounts
    // before it.
    QFile::remove(passwords);
    for (const auto &account : qAsConst(accounts)) {
        // The password goes in on standard input, never on a command line.
        QProcess hasher;
        QStringList arguments;
        if (!QFile::exists(passwords))
            arguments << QStringLiteral("-c");
        hasher.start(program, arguments << passwords << account.first);
        // mosquitto_passwd asks for the password and then for its repetition, so the same line is
        // sent twice.
        hasher.write(QString(account.second + QLatin1Char('\n')).repeated(2).toUtf8());
        hasher.closeWriteChannel();
        // The exit status is checked before the code, because the exit code means nothing after a
        // crash.
        if (!hasher.waitForFinished(StartWaitMs) || hasher.exitStatus() != QProcess::NormalExit
            || hasher.exitCode() != 0) {
            m_error = QStringLiteral("mosquitto_passwd failed for %1: %2")
                              .arg(account.first,
                                   QString::fromLocal8Bit(hasher.readAllStandardError()));
            return false;
        }
    }
    return writeFile(QStringLiteral("relayd.acl"), acl)
           && writeFile(QStringLiteral("relayd.account"),
                        QStringLiteral("user=%1\npassword=%2\n").arg(m_user, m_password).toUtf8());
}

bool MosquittoBroker::launch()
{
    if (!writeAccounts())
        return false;
    const QString listener = m_listener == Listener::Socket
                                     ? QStringLiteral("listener 0 %1\n").arg(address())
                                     : QStringLiteral("listener %1 127.0.0.1\n").arg(m_port);
    // arg() applies to the second literal alone, so the listener line is not searched for
    // placeholders. The persistence folder holds the mosquitto.db that forgetStore() removes. A
    // byte limit of 0 means none, which leaves the message count as the queue's limit. Errors go
    // to stderr, where startBroker() picks them up for its message.
    QString config = listener
                     + QStringLiteral("allow_anonymous false\n"
                                      "password_file %1/relayd.passwd\n"
                                      "acl_file %1/relayd.acl\n"
                                      "persistence true\n"
                                      "persistence_location %1/\n"
                                      "set_tcp_nodelay true\n"
                                      "max_queued_messages 100000\n"
                                      "max_queued_bytes 0\n"
                                      "log_dest stderr\n"
                                      "log_type error\n")
                               .arg(m_dir.path());
    // As root the broker would switch to its own user, who cannot write our folder.
    if (::geteuid() == 0)
        config += QStringLiteral("user root\n");
    QFile file(m_dir.filePath(QStringLiteral("mosquitto.conf")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(file.fileName());
        return false;
    }
    // Closing writes out the buffer, so the broker reads the whole configuration.
    file.close();

    // Each attempt gets a new process object; after a failure m_process is null again, as after
    // stop().
    m_process = std::make_unique<QProcess>();
    if (!startBroker(*m_process, file.fileName(), address(), StartWaitMs, m_error)) {
        m_process.reset();
        return false;
    }
    m_environment.set("RELAYD_ADDRESS", address().toUtf8());
    m_environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(accountFile()));
    return true;
}
