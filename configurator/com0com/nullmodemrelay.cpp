#include "nullmodemrelay.h"

#include "qtkit/folderownerrights.h"
#include "qtkit/useraccount.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <signal.h>

namespace {

const QString Relay = QStringLiteral("socat");
// Takes an account's rights and becomes the relay (util-linux).
const QString RightsTaker = QStringLiteral("setpriv");
constexpr int StartWaitMs = 5000;
constexpr int StopWaitMs = 3000;
constexpr int PollMs = 20;

// The arguments of a running process, without its program name.
QStringList processArguments(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    const QList<QByteArray> parts = file.readAll().split('\0');
    for (int i = 1; i < parts.size(); ++i)
        arguments.append(QString::fromLocal8Bit(parts.at(i)));
    // The command line ends with a zero byte.
    if (!arguments.isEmpty() && arguments.last().isEmpty())
        arguments.removeLast();
    return arguments;
}

// Whether the process is there and has not ended. Its command line cannot tell: the kernel
// shows it empty for a moment while the process becomes another program, as setpriv
// becomes the relay, which takes longer on a busy computer.
bool processLives(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // "<pid> (<name>) <state> ...": the name may hold anything, the state follows its end.
    const QByteArray stat = file.readAll();
    const int nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0 || stat.size() < nameEnd + 3)
        return false;
    const char state = stat.at(nameEnd + 2);
    return state != 'Z' && state != 'X';
}

} // namespace

NullModemRelay::NullModemRelay(const QString &folder, const QString &portA, const QString &portB)
    : m_folder(folder)
    , m_portA(portA)
    , m_portB(portB)
{ }

qint64 NullModemRelay::start() const
{
    // A link left by a relay that was killed would pass for the new one's.
    removeLinks();
    QProcess process;
    process.setProgram(Relay);
    process.setArguments(arguments());
    // In a ports folder of another account, root's relay would make and remove its links
    // wherever a link of that account leads: it runs with the account's rights, and its
    // pseudo-terminals are that account's, as they would be had the account made the pair.
    QString unsafe;
    const std::optional<uid_t> owner = qtkit::FolderOwnerRights::ownerAt(m_folder, &unsafe);
    if (!unsafe.isEmpty()) {
        qWarning().noquote() << "The relay of" << m_portA << m_portB << "is not started:" << unsafe;
        return 0;
    }
    if (owner) {
        QString error;
        const std::optional<qtkit::UserAccount> account
                = qtkit::UserAccount::lookUp(*owner, &error);
        if (!account) {
            qWarning().noquote() << "The relay of" << m_portA << m_portB
                                 << "is not started: the owner of" << m_folder << ":" << error;
            return 0;
        }
        process.setProgram(RightsTaker);
        process.setArguments(QStringList {QStringLiteral("--reuid=%1").arg(account->uid()),
                                          QStringLiteral("--regid=%1").arg(account->gid()),
                                          QStringLiteral("--init-groups"), QStringLiteral("--"),
                                          Relay}
                             + arguments());
    }
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        qWarning().noquote() << "The relay of" << m_portA << m_portB
                             << "cannot be started:" << process.errorString();
        return 0;
    }
    const QDeadlineTimer deadline(StartWaitMs);
    // Whatever took the rights first becomes the relay.
    while (processLives(pid) && !linksPresent() && !deadline.hasExpired())
        QThread::msleep(PollMs);
    if (isRunning(pid) && linksPresent())
        return pid;
    qWarning().noquote() << "The relay of" << m_portA << m_portB << "made no ports in" << m_folder;
    stop(pid);
    return 0;
}

bool NullModemRelay::isRunning(qint64 pid) const
{
    return pid > 0 && processArguments(pid) == arguments();
}

void NullModemRelay::stop(qint64 pid) const
{
    if (isRunning(pid)) {
        ::kill(pid_t(pid), SIGTERM);
        if (!waitGone(pid, StopWaitMs)) {
            qWarning().noquote() << "The relay of" << m_portA << m_portB << "is killed";
            ::kill(pid_t(pid), SIGKILL);
            waitGone(pid, StopWaitMs);
        }
    }
    removeLinks();
}

QStringList NullModemRelay::arguments() const
{
    const QString end = QStringLiteral("pty,raw,echo=0,link=");
    return {end + link(m_portA), end + link(m_portB)};
}

QString NullModemRelay::link(const QString &port) const
{
    return m_folder + QLatin1Char('/') + port;
}

bool NullModemRelay::linksPresent() const
{
    return QFileInfo::exists(link(m_portA)) && QFileInfo::exists(link(m_portB));
}

void NullModemRelay::removeLinks() const
{
    const qtkit::FolderOwnerRights rights(m_folder);
    if (!rights.isHeld()) {
        qWarning().noquote() << "The links of" << m_portA << m_portB
                             << "are left:" << rights.errorString();
        return;
    }
    for (const QString &port : {m_portA, m_portB}) {
        if (QFileInfo(link(port)).isSymLink())
            QFile::remove(link(port));
    }
}

bool NullModemRelay::waitGone(qint64 pid, int msecs) const
{
    const QDeadlineTimer deadline(msecs);
    while (isRunning(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(PollMs);
    }
    return true;
}
