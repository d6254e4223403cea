// svcwarden as a person starts it in root's terminal: what a program of another account's
// queue keeps of that terminal, of svcwarden's session and of root's environment.

#include "recorderrig.h"

#include <QProcess>
#include <QtTest>

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int WaitMs = 20000;

// A program that writes its process, its session, its terminal (0 for none), where its
// input comes from, the flags its output is open with and its environment into the file
// named by its argument, then runs on.
const QByteArray SessionRecorderScript = "#!/bin/sh\n"
                                         "record=$1\n"
                                         "set -- $(cat /proc/$$/stat)\n"
                                         "input=$(readlink /proc/$$/fd/0)\n"
                                         "output=$(sed -n 's/^flags:[[:space:]]*//p' "
                                         "/proc/$$/fdinfo/1)\n"
                                         "{\n"
                                         "    echo \"process $1\"\n"
                                         "    echo \"session $6\"\n"
                                         "    echo \"terminal $7\"\n"
                                         "    echo \"input $input\"\n"
                                         "    echo \"output $output\"\n"
                                         "    env | sed 's/^/env /'\n"
                                         "} > \"$record.part\" && mv \"$record.part\" \"$record\"\n"
                                         "exec sleep 120\n";

// A pseudo-terminal, as a person's terminal window is one.
class Terminal
{
public:
    Terminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0
            || ::ptsname_r(m_master, name, sizeof name) != 0
            || ::fcntl(m_master, F_SETFL, O_NONBLOCK) != 0)
            return;
        m_terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~Terminal()
    {
        for (const int fd : {m_terminal, m_master}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    bool isOpen() const { return m_terminal >= 0; }
    // The terminal's end that programs read and write.
    int terminal() const { return m_terminal; }
    // What programs have written to it so far.
    QByteArray said()
    {
        char buffer[4096];
        ssize_t read = 0;
        while ((read = ::read(m_master, buffer, sizeof buffer)) > 0)
            m_said.append(buffer, int(read));
        return m_said;
    }

private:
    int m_master = -1;
    int m_terminal = -1;
    QByteArray m_said;
};

// A program started in a terminal as from its shell: in a session of its own whose
// controlling terminal it is, reading and writing there.
class TerminalSession : public QProcess
{
public:
    explicit TerminalSession(const Terminal *terminal)
        : m_terminal(terminal->terminal())
    { }
    ~TerminalSession() override
    {
        if (state() != NotRunning) {
            kill();
            waitForFinished();
        }
    }

protected:
    void setupChildProcess() override
    {
        ::setsid();
        ::ioctl(m_terminal, TIOCSCTTY, 0);
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(m_terminal, fd);
    }

private:
    int m_terminal;
};

} // namespace

class TestSvcwardenSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void programOfAnotherAccountIsKeptFromTheTerminal();
};

// svcwarden started by hand in root's terminal, with root's environment: a program of
// another account's queue has a session of its own without a terminal, so that it can push
// no keys into root's shell; reads nothing; may write where svcwarden writes, but not read
// the terminal there; and finds its own account's environment with the installation's
// settings, and nothing else of root's.
void TestSvcwardenSession::programOfAnotherAccountIsKeptFromTheTerminal()
{
    if (::geteuid() != 0)
        QSKIP("Giving the queue to another account takes root");
    RecorderRig rig;
    QVERIFY(rig.make(SessionRecorderScript));
    QVERIFY(rig.writeQueue(QString(), QStringLiteral("nobody")));
    const QString record = rig.record();
    const struct passwd *nobody = ::getpwnam("nobody");
    QVERIFY(nobody);

    Terminal terminal;
    QVERIFY2(terminal.isOpen(), "no pseudo-terminal");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/root/bin:/usr/sbin:/usr/bin"));
    environment.insert(QStringLiteral("SSH_AUTH_SOCK"), QStringLiteral("/tmp/ssh-root/agent"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/0"));
    environment.insert(QStringLiteral("RELAYD_ADDRESS"), QStringLiteral("/run/relayd/socket"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=false"));
    TerminalSession warden(&terminal);
    warden.setProcessEnvironment(environment);
    warden.start(QStringLiteral(SVCWARDEN_PROGRAM), {QStringLiteral("--queue"), rig.queuePath()});
    QVERIFY2(warden.waitForStarted(), qPrintable(warden.errorString()));
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(record), terminal.said().constData(), WaitMs);
    warden.terminate();
    QVERIFY(warden.waitForFinished(WaitMs));

    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QMap<QString, QString> found;
    for (const QByteArray &line : recorded.readAll().split('\n')) {
        const int split = line.indexOf(line.startsWith("env ") ? '=' : ' ');
        if (split > 0)
            found.insert(QString::fromLocal8Bit(line.left(split)),
                         QString::fromLocal8Bit(line.mid(split + 1)));
    }
    QCOMPARE(found.value(QStringLiteral("session")), found.value(QStringLiteral("process")));
    QCOMPARE(found.value(QStringLiteral("terminal")), QStringLiteral("0"));
    QCOMPARE(found.value(QStringLiteral("input")), QStringLiteral("/dev/null"));
    // The access mode of the flags, octal: write-only.
    QCOMPARE(found.value(QStringLiteral("output")).right(1).toInt() & O_ACCMODE, O_WRONLY);
    QCOMPARE(found.value(QStringLiteral("env HOME")), QFile::decodeName(nobody->pw_dir));
    QCOMPARE(found.value(QStringLiteral("env USER")), QStringLiteral("nobody"));
    QCOMPARE(found.value(QStringLiteral("env LOGNAME")), QStringLiteral("nobody"));
    QCOMPARE(found.value(QStringLiteral("env SHELL")), QFile::decodeName(nobody->pw_shell));
    QCOMPARE(found.value(QStringLiteral("env PATH")),
             QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    QCOMPARE(found.value(QStringLiteral("env RELAYD_ADDRESS")),
             QStringLiteral("/run/relayd/socket"));
    QCOMPARE(found.value(QStringLiteral("env LANG")), QStringLiteral("ru_RU.UTF-8"));
    QCOMPARE(found.value(QStringLiteral("env QT_LOGGING_RULES")),
             QStringLiteral("default.debug=false"));
    QCOMPARE(found.value(QStringLiteral("env ALLUSERSPROFILE")),
             qEnvironmentVariable("ALLUSERSPROFILE"));
    QVERIFY(!found.contains(QStringLiteral("env SSH_AUTH_SOCK")));
    QVERIFY(!found.contains(QStringLiteral("env XDG_RUNTIME_DIR")));
}

QTEST_GUILESS_MAIN(TestSvcwardenSession)
#include "tst_svcwardensession.moc"
