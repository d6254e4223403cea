#include "svcwarden/accountprocess.h"

#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace svcwarden {

namespace {

using qtkit::SocketActivation;

constexpr int FirstPassed = SocketActivation::FirstDescriptor;
const QString ListenFds = QString::fromLatin1(SocketActivation::CountVariable);
const QString ListenPid = QString::fromLatin1(SocketActivation::PidVariable);
const QString ListenFdNames = QString::fromLatin1(SocketActivation::NamesVariable);
const QString HandOver = QString::fromLatin1(SocketActivation::HandOverVariable);
// Room for the digits of any process id.
constexpr int PidDigits = 20;

// A terminal that the program would write to, as the warden does, opened anew for writing
// only: the warden's descriptor of it may also read. Async-signal-safe.
bool writeOnlyTerminal(int fd, const char *reopen) noexcept
{
    struct termios terminal = {};
    if (::tcgetattr(fd, &terminal) != 0)
        return true;
    const int writer = ::open(reopen, O_WRONLY | O_NOCTTY);
    if (writer < 0)
        return false;
    const bool moved = ::dup2(writer, fd) == fd;
    ::close(writer);
    return moved;
}

// Every descriptor from first on is closed when the program starts. Qt's own, which tell
// the warden whether the program started, are so already and must stay open until then.
// Async-signal-safe.
bool closeOnExecFrom(int first) noexcept
{
    if (::close_range(unsigned(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return true;
    // A kernel older than 5.11.
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    for (rlim_t fd = rlim_t(first); fd < limit.rlim_cur; ++fd)
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
    return true;
}

void writeNumber(char *slot, long value) noexcept
{
    char digits[PidDigits];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < PidDigits);
    for (int i = 0; i < count; ++i)
        slot[i] = digits[count - 1 - i];
    slot[count] = '\0';
}

} // namespace

AccountProcess::AccountProcess(const ProgramAccount &account, const QString &workDir,
                               QObject *parent)
    : QProcess(parent)
    , m_account(account)
    , m_workDir(QFile::encodeName(workDir))
    , m_otherAccount(account.uid() != ::geteuid())
    , m_baseEnvironment(account.environment(QProcessEnvironment::systemEnvironment()))
    , m_warden(::getpid())
{
    // Sockets that whatever started the warden passed to it are not its programs'.
    for (const QString &name : SocketActivation::variables())
        m_baseEnvironment.remove(name);
    setStandardInputFile(QProcess::nullDevice());
    passDescriptors({});
}

void AccountProcess::passDescriptors(const SocketActivation::Passed &sockets)
{
    m_passed = sockets.descriptors;
    QProcessEnvironment environment = m_baseEnvironment;
    if (!m_passed.empty()) {
        environment.insert(ListenFds, QString::number(m_passed.size()));
        environment.insert(ListenFdNames, sockets.names.join(QLatin1Char(':')));
    }
    if (sockets.handOver >= 0) {
        environment.insert(HandOver, QString::number(FirstPassed + int(m_passed.size())));
        m_passed.push_back(sockets.handOver);
    }
    m_moving.assign(m_passed.size(), -1);

    m_environment.clear();
    for (const QString &name : environment.keys())
        m_environment.push_back(QFile::encodeName(name) + '='
                                + QFile::encodeName(environment.value(name)));
    const bool passesAny = !m_passed.empty();
    if (passesAny)
        m_environment.push_back(ListenPid.toLatin1() + '=' + QByteArray(PidDigits, '0'));
    m_environ.clear();
    for (QByteArray &entry : m_environment)
        m_environ.push_back(entry.data());
    m_environ.push_back(nullptr);
    m_pidSlot = passesAny ? m_environment.back().data() + ListenPid.size() + 1 : nullptr;
}

bool AccountProcess::passOnDescriptors() noexcept
{
    const int count = int(m_passed.size());
    const int first = FirstPassed + count;
    // Copies above the places first, since a descriptor to pass may sit where another goes.
    for (int i = 0; i < count; ++i) {
        m_moving[size_t(i)] = ::fcntl(m_passed[size_t(i)], F_DUPFD_CLOEXEC, first);
        if (m_moving[size_t(i)] < 0)
            return false;
    }
    // A descriptor that dup2 makes stays open across exec.
    for (int i = 0; i < count; ++i) {
        if (::dup2(m_moving[size_t(i)], FirstPassed + i) != FirstPassed + i)
            return false;
    }
    return closeOnExecFrom(first);
}

bool AccountProcess::endsWithTheWarden() const noexcept
{
    // A change of the account clears the signal: it is asked for after it. A warden that
    // died before it was asked for has left the child to another parent already.
    return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::getppid() == m_warden;
}

void AccountProcess::setupChildProcess()
{
    // Between fork and exec: only async-signal-safe calls. The terminal is opened while the
    // warden's rights still allow it.
    if (::setsid() >= 0
        && (!m_otherAccount
            || (writeOnlyTerminal(STDOUT_FILENO, "/proc/self/fd/1")
                && writeOnlyTerminal(STDERR_FILENO, "/proc/self/fd/2")))
        && m_account.enter() && endsWithTheWarden()
        && (m_workDir.isEmpty() || ::chdir(m_workDir.constData()) == 0) && passOnDescriptors()) {
        if (m_pidSlot)
            writeNumber(m_pidSlot, long(::getpid()));
        // Qt runs the program with this when it was given no environment of its own.
        environ = m_environ.data();
        return;
    }
    static const char Message[] = "svcwarden: the program cannot take the rights, the session, "
                                  "the working folder or the descriptors that its queue gives "
                                  "it, or svcwarden has ended; it does not run\n";
    // Nothing to do when even this fails: the exit code tells.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, Message, sizeof Message - 1);
    ::_exit(EXIT_NOT_RUN);
}

} // namespace svcwarden
