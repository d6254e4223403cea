#include "deployedbroker.h"
#include "testbusclient.h"

#include "relayd/relaydaccount.h"
#include "relayd/relaydaddress.h"
#include "support/environmentoverride.h"
#include "support/folderstate.h"
#include "support/foreignprocess.h"
#include "support/logcapture.h"
#include "support/mosquittobroker.h"
#include "support/privateetcprocess.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using bus::RelaydAccount;
using bus::RelaydAddress;

namespace {

constexpr int BusWaitMs = 10000;
// The bus client's own bound on the broker's answer is 30 s.
constexpr int ProbeWaitMs = 60000;

const QString DesktopUser = QStringLiteral("nobody");

// How the bus probe ends (support/programs/busprobemain.cpp).
enum ProbeOutcome { ProbeAdmitted = 0, ProbeRefused = 1, ProbeNoAccess = 3, ProbeNotInGroup = 4 };

// The ids of an account of the computer; found false when it has none.
struct Account
{
    bool found = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

Account account(const QString &login)
{
    const passwd *entry = ::getpwnam(QFile::encodeName(login).constData());
    return entry ? Account {true, entry->pw_uid, entry->pw_gid} : Account {};
}

// Whether the account has the group at login, as its own group or a further one.
bool isInGroup(const QString &login, const char *groupName)
{
    const Account user = account(login);
    const group *wanted = ::getgrnam(groupName);
    if (!user.found || !wanted)
        return false;
    if (user.gid == wanted->gr_gid)
        return true;
    for (char **member = wanted->gr_mem; *member; ++member) {
        if (QFile::decodeName(*member) == login)
            return true;
    }
    return false;
}

// Why the accounts script cannot run here without changing the computer's groups: it puts
// the desktop user into the broker's group once it gets that far. Empty when it can run on
// a private copy of /etc.
QString scriptCannotRunApart()
{
    const QString problem = PrivateEtcProcess::unavailable();
    return problem.isEmpty() ? QString()
                             : QStringLiteral("The accounts script would change this computer's "
                                              "groups, and no private copy of /etc can take the "
                                              "change: %1")
                                       .arg(problem);
}

// Why the accounts script cannot run here as root through sudo by the desktop user, on
// folders of a test's own; empty when it can.
QString scriptCannotRunForTheDesktopUser()
{
    if (::geteuid() != 0)
        return QStringLiteral("The accounts script gives files to another account: this needs "
                              "root");
    if (!account(DesktopUser).found)
        return QStringLiteral("This computer has no account nobody to be the desktop user");
    if (QStandardPaths::findExecutable(QStringLiteral("mosquitto_passwd")).isEmpty())
        return QStringLiteral("mosquitto_passwd (Debian package mosquitto) is not installed");
    return scriptCannotRunApart();
}

// An account other than root that the group database lists as a member of a group which
// is not its own group; found false when this computer has none.
struct Membership
{
    bool found = false;
    QString login;
    Account account;
    gid_t group = 0;
};

Membership someMembership()
{
    Membership membership;
    ::setgrent();
    while (const group *entry = ::getgrent()) {
        for (char **member = entry->gr_mem; *member && !membership.found; ++member) {
            const QString login = QFile::decodeName(*member);
            const Account user = account(login);
            if (user.found && user.uid != 0 && user.gid != entry->gr_gid)
                membership = Membership {true, login, user, entry->gr_gid};
        }
        if (membership.found)
            break;
    }
    ::endgrent();
    return membership;
}

// Runs the bus probe as the account with only its own group, or with the further group,
// against the broker at address; its outcome, or -1 with the reason in output.
int probeAs(const Account &runAs, std::optional<gid_t> furtherGroup, const QString &address,
            const QString &profile, QByteArray *output)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("RELAYD_ADDRESS"), address);
    environment.insert(QStringLiteral("ALLUSERSPROFILE"), profile);
    // The sanitizers' own settings, which change nothing of the bus.
    const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("LSAN_OPTIONS"),
                                QStringLiteral("UBSAN_OPTIONS")}) {
        if (ours.contains(name))
            environment.insert(name, ours.value(name));
    }
    QProcess client;
    client.setProcessEnvironment(environment);
    client.start(setpriv, {QStringLiteral("--reuid=%1").arg(runAs.uid),
                           QStringLiteral("--regid=%1").arg(runAs.gid),
                           furtherGroup ? QStringLiteral("--groups=%1").arg(*furtherGroup)
                                        : QStringLiteral("--clear-groups"),
                           QStringLiteral("--"), QStringLiteral(BUS_PROBE_PROGRAM)});
    const bool ended = client.waitForFinished(ProbeWaitMs);
    *output = client.readAllStandardOutput() + client.readAllStandardError();
    if (!ended || client.exitStatus() != QProcess::NormalExit) {
        output->append(client.errorString().toUtf8());
        return -1;
    }
    return client.exitCode();
}

QString loginOfThisProcess()
{
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QFile::decodeName(entry->pw_name) : QString();
}

bool writeFile(const QString &path, const QByteArray &content, int mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(content) == content.size() && file.flush()
           && ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// The folders of an installation in a test folder that every account may pass through, as
// /var/lib: the desktop user's TELVO and TELVO/.config in the profile folder, and a folder
// only root may enter, which holds an account file of root's.
class InstalledFolders
{
public:
    static constexpr char RootsAccount[] = "user=kovar\npassword=pa=ss word\n";

    // The profile folder is root's unless usersProfile; false when something cannot be made.
    bool make(const Account &user, bool usersProfile)
    {
        const QString config = profile() + QStringLiteral("/TELVO/.config");
        if (!m_dir.isValid() || ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) != 0
            || !QDir().mkdir(rootOnly())
            || !writeFile(rootOnly() + QStringLiteral("/root.account"), RootsAccount, 0600)
            || !QDir().mkpath(config))
            return false;
        for (const QString &folder :
             QStringList {profile(), profile() + QStringLiteral("/TELVO"), config}) {
            const bool usersFolder = usersProfile || folder != profile();
            const QByteArray name = QFile::encodeName(folder);
            if (::chown(name.constData(), usersFolder ? user.uid : 0, usersFolder ? user.gid : 0)
                        != 0
                || ::chmod(name.constData(), usersFolder ? 0700 : 0755) != 0)
                return false;
        }
        return true;
    }

    // A link of owner's at the name below the profile folder, in place of what was there.
    bool plant(const QString &name, const QString &target, const Account &owner)
    {
        const QString link = profile() + QLatin1Char('/') + name;
        return (!QFileInfo(link).isDir() || QDir(link).removeRecursively())
               && QFile::link(target, link)
               && ::lchown(QFile::encodeName(link).constData(), owner.uid, owner.gid) == 0;
    }

    // The accounts script run as root on the installation through sudo by the desktop user,
    // on a private copy of /etc; its exit code, or -1 when it did not end by itself. What it
    // wrote to its error output goes to errors.
    int runAccountsScript(QByteArray *errors) const
    {
        PrivateEtcProcess script;
        if (!script.prepare()) {
            *errors = script.errorText().toLocal8Bit();
            return -1;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SUDO_USER"), DesktopUser);
        script.setProcessEnvironment(environment);
        script.start(QStringLiteral(KOVAR_DEPLOY_DIR) + QStringLiteral("/relayd-accounts"),
                     {QStringLiteral("--broker-dir"), path() + QStringLiteral("/broker"),
                      QStringLiteral("--profile"), profile()});
        const bool ended = script.waitForFinished(ProbeWaitMs);
        *errors = script.readAllStandardError();
        if (!ended || script.exitStatus() != QProcess::NormalExit) {
            errors->append(script.errorString().toLocal8Bit());
            return -1;
        }
        return script.exitCode();
    }

    QString path() const { return m_dir.path(); }
    QString rootOnly() const { return m_dir.filePath(QStringLiteral("rootonly")); }
    QString profile() const { return m_dir.filePath(QStringLiteral("profile")); }
    QString config() const { return profile() + QStringLiteral("/TELVO/.config"); }

private:
    QTemporaryDir m_dir;
};

// name with the number after it, in out; async-signal-safe.
void numbered(char (&out)[64], const char *name, unsigned number)
{
    size_t length = 0;
    while (name[length] && length < sizeof out - 12) {
        out[length] = name[length];
        ++length;
    }
    char digits[12];
    size_t count = 0;
    do {
        digits[count++] = char('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0)
        out[length++] = digits[--count];
    out[length] = '\0';
}

// Async-signal-safe.
bool startsWith(const char *text, const char *start)
{
    while (*start && *text == *start) {
        ++text;
        ++start;
    }
    return *start == '\0';
}

// The desktop user racing the accounts script in her folder, as fast as the kernel tells her
// of a change there: each folder that another account makes there is swapped at once for one
// of hers, which holds a link to target under each name the script gives a file, and each
// file of another account's is swapped for a link to target. Tells once that it watches, and
// how many things it swapped once it is to finish. Async-signal-safe.
void raceInFolder(const char *folder, const char *target, int hold, int told)
{
    static const char *const fileNames[] = {"account", "relayd.account", "relayd.nobody.account"};
    const int watch = ::inotify_init1(IN_CLOEXEC);
    const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (watch < 0 || dir < 0 || ::inotify_add_watch(watch, folder, IN_CREATE | IN_MOVED_TO) < 0)
        ::_exit(2);
    unsigned made = 0;
    long swapped = 0;
    char mine[64];
    // A folder of hers ready for the next swap, links and all.
    const auto prepare = [&] {
        numbered(mine, "mine.", made++);
        if (::mkdirat(dir, mine, 0755) != 0)
            ::_exit(2);
        const int prepared = ::openat(dir, mine, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const char *name : fileNames)
            ::symlinkat(target, prepared, name);
        ::close(prepared);
    };
    prepare();
    if (::write(told, &swapped, sizeof swapped) != sizeof swapped)
        ::_exit(2);
    alignas(inotify_event) char events[4096];
    pollfd waits[] = {{watch, POLLIN, 0}, {hold, POLLIN, 0}};
    while (::poll(waits, 2, -1) >= 0 && waits[1].revents == 0) {
        const ssize_t length = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            struct stat status = {};
            // What she swapped aside stays there.
            if (event->len == 0 || startsWith(event->name, "mine.")
                || startsWith(event->name, "link.")
                || ::fstatat(dir, event->name, &status, AT_SYMLINK_NOFOLLOW) != 0
                || status.st_uid == ::getuid())
                continue;
            if (S_ISDIR(status.st_mode)) {
                if (::syscall(SYS_renameat2, dir, mine, dir, event->name, RENAME_EXCHANGE) == 0) {
                    ++swapped;
                    prepare();
                }
            } else if (S_ISREG(status.st_mode)) {
                char link[64];
                numbered(link, "link.", made++);
                if (::symlinkat(target, dir, link) == 0
                    && ::syscall(SYS_renameat2, dir, link, dir, event->name, RENAME_EXCHANGE) == 0)
                    ++swapped;
            }
        }
    }
    if (::write(told, &swapped, sizeof swapped) != sizeof swapped)
        ::_exit(2);
}

} // namespace

// The installation's programs find their accounts on the bus, and hand their passwords to
// the installation's broker only; the accounts script gives them those accounts.
class TestRelaydAccount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void accountFileIsRead_data();
    void accountFileIsRead();
    void missingFileIsReportedOnce();
    void specialFileIsRefused_data();
    void specialFileIsRefused();
    void accountIsLookedUpInOrder_data();
    void accountIsLookedUpInOrder();
    void accountFileIsReachedThroughNoLinkOfAnother_data();
    void accountFileIsReachedThroughNoLinkOfAnother();
    void addressIsRead_data();
    void addressIsRead();
    void malformedAddressIsToldOnce();

    void passwordGoesToNoStandIn_data();
    void passwordGoesToNoStandIn();
    void installedAccountsAdmitTheirUsers_data();
    void installedAccountsAdmitTheirUsers();
    void furtherDesktopAccountLeavesTheOthersOnTheBus_data();
    void furtherDesktopAccountLeavesTheOthersOnTheBus();
    void failureIsNamed_data();
    void failureIsNamed();
    void failureGoesOnceAdmitted();
    void closedSocketTellsWhetherALoginHelps_data();
    void closedSocketTellsWhetherALoginHelps();
    void accountsScriptFollowsNoLinkOfTheUser_data();
    void accountsScriptFollowsNoLinkOfTheUser();
    void accountsScriptWritesNothingOfRootsForARacingUser();

private:
    QTemporaryDir m_files;
    // The broker the programs reach, for the tests of how a client is refused.
    MosquittoBroker m_broker;
    // The installation of a shop, made by the first test that needs it.
    std::unique_ptr<DeployedBroker> m_installed;
};

void TestRelaydAccount::initTestCase()
{
    QVERIFY(m_files.isValid());
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
}

void TestRelaydAccount::cleanupTestCase()
{
    m_installed.reset();
}

void TestRelaydAccount::accountFileIsRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("problem");

    // An empty owner: the file is this process's user's.
    const QByteArray good("user=kovar\npassword=pa=ss word\n");
    QTest::newRow("owner only") << good << 0600 << ""
                                << "kovar" << QString();
    QTest::newRow("owner read only") << good << 0400 << ""
                                     << "kovar" << QString();
    QTest::newRow("windows line ends")
            << QByteArray("# the bus\r\nuser = kovar\r\npassword=pa=ss word\r\n") << 0600 << ""
            << "kovar" << QString();
    QTest::newRow("group readable") << good << 0640 << ""
                                    << ""
                                    << "open to other accounts";
    QTest::newRow("world readable") << good << 0604 << ""
                                    << ""
                                    << "open to other accounts";
    QTest::newRow("group writable") << good << 0620 << ""
                                    << ""
                                    << "open to other accounts";
    QTest::newRow("no password") << QByteArray("user=kovar\n") << 0600 << ""
                                 << ""
                                 << "no \"user=\"";
    QTest::newRow("no user") << QByteArray("password=x\n") << 0600 << ""
                             << ""
                             << "no \"user=\"";
    QTest::newRow("too long") << QByteArray(5000, 'u') << 0600 << ""
                              << ""
                              << "cannot be read";
    // Root reads any file, but one that another account wrote may say anything.
    QTest::newRow("another account's") << good << 0600 << "nobody"
                                       << ""
                                       << "belongs to nobody";
    QTest::newRow("another account's, read only") << good << 0400 << "daemon"
                                                  << ""
                                                  << "belongs to daemon";
}

void TestRelaydAccount::accountFileIsRead()
{
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QString, owner);
    QFETCH(QString, user);
    QFETCH(QString, problem);

    const QString path = m_files.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(writeFile(path, content, mode));
    if (!owner.isEmpty()) {
        if (::geteuid() != 0)
            QSKIP("Only root can give a file to another account");
        const Account other = account(owner);
        if (!other.found)
            QSKIP("This computer has no such account");
        QVERIFY(::chown(QFile::encodeName(path).constData(), other.uid, other.gid) == 0);
    }

    LogCapture log;
    const RelaydAccount account = RelaydAccount::fromFile(path);
    QCOMPARE(account.user(), user);
    QCOMPARE(account.isValid(), !user.isEmpty());
    if (account.isValid())
        QCOMPARE(account.password(), QStringLiteral("pa=ss word"));
    else
        QVERIFY(account.password().isEmpty());
    if (problem.isEmpty()) {
        QVERIFY(log.messages().isEmpty());
    } else {
        QCOMPARE(log.messages().size(), 1);
        QVERIFY2(log.contains(problem) && log.contains(path), qPrintable(log.messages().first()));
    }
    QVERIFY(!log.contains(QStringLiteral("pa=ss")));
}

void TestRelaydAccount::missingFileIsReportedOnce()
{
    const QString path = m_files.filePath(QStringLiteral("absent.account"));
    LogCapture log;
    QVERIFY(!RelaydAccount::fromFile(path).isValid());
    QVERIFY(!RelaydAccount::fromFile(path).isValid());
    QCOMPARE(log.count(QStringLiteral("The bus is not authenticated")), 1);
}

void TestRelaydAccount::specialFileIsRefused_data()
{
    QTest::addColumn<bool>("pipe");

    // A pipe would hold a reader that waits for a writer.
    QTest::newRow("pipe") << true;
    QTest::newRow("folder") << false;
}

void TestRelaydAccount::specialFileIsRefused()
{
    QFETCH(bool, pipe);

    const QString path = m_files.filePath(QString::fromLatin1(QTest::currentDataTag()));
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(pipe ? ::mkfifo(name.constData(), 0600) == 0 : ::mkdir(name.constData(), 0700) == 0);
    LogCapture log;
    QVERIFY(!RelaydAccount::fromFile(path).isValid());
    QCOMPARE(log.count(QStringLiteral("not a regular file")), 1);
}

void TestRelaydAccount::accountIsLookedUpInOrder_data()
{
    QTest::addColumn<QString>("named");
    QTest::addColumn<int>("ownMode");
    QTest::addColumn<int>("busFolderMode");
    QTest::addColumn<int>("sharedMode");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("problem");

    // named: the file RELAYD_ACCOUNT_FILE names, when set ("there" or "absent");
    // ownMode, busFolderMode and sharedMode: the modes of this user's file in the
    // profile's folder, of its file in the bus's folder and of the shared one, 0 for none.
    // Each file names its account after its place.
    QTest::newRow("named file first") << "there" << 0600 << 0600 << 0600 << "named" << QString();
    QTest::newRow("named file absent") << "absent" << 0600 << 0600 << 0600 << ""
                                       << "there is no account file";
    QTest::newRow("user's own file") << "" << 0600 << 0600 << 0600 << "own" << QString();
    // Where an account that is not the profile's owner has its file.
    QTest::newRow("user's own file in the bus's folder")
            << "" << 0 << 0600 << 0600 << "bus" << QString();
    QTest::newRow("shared file") << "" << 0 << 0 << 0600 << "shared" << QString();
    QTest::newRow("user's own file unusable") << "" << 0640 << 0600 << 0600 << ""
                                              << "open to other accounts";
    QTest::newRow("shared file unusable") << "" << 0 << 0 << 0644 << ""
                                          << "and this user has no account file of its own";
    QTest::newRow("no file") << "" << 0 << 0 << 0 << ""
                             << "there is neither an account file of this user";
}

void TestRelaydAccount::accountIsLookedUpInOrder()
{
    QFETCH(QString, named);
    QFETCH(int, ownMode);
    QFETCH(int, busFolderMode);
    QFETCH(int, sharedMode);
    QFETCH(QString, user);
    QFETCH(QString, problem);

    const QString login = loginOfThisProcess();
    if (login.isEmpty())
        QSKIP("This process's user id has no login");
    QTemporaryDir profile;
    QVERIFY(profile.isValid());
    const QString config = profile.filePath(QStringLiteral("TELVO/.config"));
    QVERIFY(QDir().mkpath(config));
    const QString busFolder = profile.filePath(QStringLiteral("relayd"));
    QVERIFY(QDir().mkpath(busFolder));
    const auto content = [](const char *account) -> QByteArray {
        return QByteArray("user=") + account + "\npassword=secret-" + account + "\n";
    };
    const QString namedPath = profile.filePath(QStringLiteral("named.account"));
    if (named == QLatin1String("there"))
        QVERIFY(writeFile(namedPath, content("named"), 0600));
    const QString ownName = QStringLiteral("/relayd.%1.account").arg(login);
    if (ownMode != 0)
        QVERIFY(writeFile(config + ownName, content("own"), ownMode));
    if (busFolderMode != 0)
        QVERIFY(writeFile(busFolder + ownName, content("bus"), busFolderMode));
    if (sharedMode != 0)
        QVERIFY(writeFile(config + QStringLiteral("/relayd.account"), content("shared"),
                          sharedMode));

    EnvironmentOverride environment;
    environment.set("ALLUSERSPROFILE", QFile::encodeName(profile.path()));
    environment.set("RELAYD_ACCOUNT_FILE",
                    named.isEmpty() ? QByteArray() : QFile::encodeName(namedPath));
    // The user is the one the process runs as, whatever its environment says.
    environment.set("USER", "relaydtest-someone-else");
    environment.set("LOGNAME", "relaydtest-someone-else");
    LogCapture log;
    const RelaydAccount account = RelaydAccount::fromEnvironment();
    QCOMPARE(account.user(), user);
    if (account.isValid())
        QCOMPARE(account.password(), QStringLiteral("secret-") + user);
    if (problem.isEmpty()) {
        QCOMPARE(log.messages(), QStringList());
    } else {
        QCOMPARE(log.messages().size(), 1);
        QVERIFY2(log.contains(problem), qPrintable(log.messages().first()));
    }
    QVERIFY(!log.contains(QStringLiteral("secret")));
}

void TestRelaydAccount::accountFileIsReachedThroughNoLinkOfAnother_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("linkOwner");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("problem");

    // The link's name in the desktop user's profile folder, empty for none, which leads to
    // root's own account file in a folder of root's; the path read, below the profile.
    QTest::newRow("root's file in the user's folder") << ""
                                                      << ""
                                                      << "TELVO/.config/relayd.account"
                                                      << "kovar" << QString();
    QTest::newRow("the user's link to a root file") << "TELVO/.config/relayd.account"
                                                    << "nobody"
                                                    << "TELVO/.config/relayd.account"
                                                    << ""
                                                    << "reached through a link of nobody";
    QTest::newRow("the user's folder swapped for a link") << "TELVO/.config"
                                                          << "nobody"
                                                          << "TELVO/.config/root.account"
                                                          << ""
                                                          << "reached through a link of nobody";
    QTest::newRow("root's own link") << "TELVO/.config/relayd.account"
                                     << "root"
                                     << "TELVO/.config/relayd.account"
                                     << "kovar" << QString();
}

// Root's programs read their account in the desktop user's folder, where that user may put
// any link: one of hers would make them take whatever root's file it leads to for the
// account, and send its lines to whoever listens as the broker.
void TestRelaydAccount::accountFileIsReachedThroughNoLinkOfAnother()
{
    QFETCH(QString, link);
    QFETCH(QString, linkOwner);
    QFETCH(QString, read);
    QFETCH(QString, user);
    QFETCH(QString, problem);
    if (::geteuid() != 0)
        QSKIP("A file of root's in another account's folder needs root");
    const Account desktopUser = account(QStringLiteral("nobody"));
    if (!desktopUser.found)
        QSKIP("This computer has no account nobody to own the folder");
    InstalledFolders folders;
    QVERIFY(folders.make(desktopUser, false));
    const QString profile = folders.profile();
    if (link.isEmpty()) {
        QVERIFY(writeFile(profile + QStringLiteral("/TELVO/.config/relayd.account"),
                          InstalledFolders::RootsAccount, 0600));
    } else {
        const QString target = link.endsWith(QLatin1String(".account"))
                                       ? folders.rootOnly() + QStringLiteral("/root.account")
                                       : folders.rootOnly();
        QVERIFY(folders.plant(link, target, account(linkOwner)));
    }

    LogCapture log;
    const QString path = profile + QLatin1Char('/') + read;
    const RelaydAccount account = RelaydAccount::fromFile(path);
    QCOMPARE(account.user(), user);
    if (problem.isEmpty()) {
        QCOMPARE(log.messages(), QStringList());
    } else {
        QCOMPARE(log.messages().size(), 1);
        QVERIFY2(log.contains(problem) && log.contains(path), qPrintable(log.messages().first()));
    }
    QVERIFY(!log.contains(QStringLiteral("pa=ss")));
}

void TestRelaydAccount::addressIsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("problem");

    const QString neither = QStringLiteral("is neither a socket's absolute path nor host:port");
    QTest::newRow("socket") << "/var/lib/mosquitto/relayd.sock"
                            << "/var/lib/mosquitto/relayd.sock" << 0 << QString();
    QTest::newRow("host and port") << "127.0.0.1:18830"
                                   << "127.0.0.1" << 18830 << QString();
    QTest::newRow("name and port") << "localhost:1"
                                   << "localhost" << 1 << QString();
    QTest::newRow("IPv6 and port") << "[::1]:65535"
                                   << "::1" << 65535 << QString();
    // None of these names a broker.
    QTest::newRow("relative socket path") << "relayd.sock" << QString() << 0 << neither;
    QTest::newRow("folder and port") << "run/relayd.sock:1883" << QString() << 0 << neither;
    QTest::newRow("host without port") << "127.0.0.1" << QString() << 0 << neither;
    QTest::newRow("port without host") << ":1883" << QString() << 0 << neither;
    QTest::newRow("port 0") << "127.0.0.1:0" << QString() << 0 << neither;
    QTest::newRow("port too high") << "127.0.0.1:65536" << QString() << 0 << neither;
    QTest::newRow("port by name") << "127.0.0.1:mqtt" << QString() << 0 << neither;
    QTest::newRow("control characters") << "\x1b[2J:1883" << QString() << 0 << neither;
    // The path and its end fill the kernel's socket address, 108 bytes.
    const QString longest = QLatin1Char('/') + QString(106, QLatin1Char('s'));
    QTest::newRow("longest socket path") << longest << longest << 0 << QString();
    QTest::newRow("socket path too long") << longest + QLatin1Char('s') << QString() << 0
                                          << "is a socket path longer than 107 bytes";
}

void TestRelaydAccount::addressIsRead()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, problem);

    const RelaydAddress address = RelaydAddress::parse(text);
    QCOMPARE(address.isValid(), problem.isEmpty());
    QCOMPARE(address.host(), host);
    QCOMPARE(address.port(), port);
    QCOMPARE(address.isSocket(), address.isValid() && port == 0);
    if (address.isValid()) {
        QCOMPARE(address.toString(), text);
        QVERIFY(address.problem().isEmpty());
    } else {
        QVERIFY2(address.problem().contains(problem), qPrintable(address.problem()));
        QVERIFY2(address.problem().contains(QStringLiteral("no broker is reached")),
                 qPrintable(address.problem()));
        QVERIFY(!address.problem().contains(QChar(0x1b)));
    }
}

void TestRelaydAccount::malformedAddressIsToldOnce()
{
    EnvironmentOverride environment;
    LogCapture log;
    environment.set("RELAYD_ADDRESS", "relaydtest.sock");
    for (int connection = 0; connection < 3; ++connection)
        QVERIFY(!RelaydAddress::fromEnvironment().isValid());
    QCOMPARE(log.messages().size(), 1);
    QVERIFY(log.contains(QStringLiteral("\"relaydtest.sock\" is neither")));

    for (const QByteArray &unset : {QByteArray(), QByteArray(" ")}) {
        environment.set("RELAYD_ADDRESS", unset);
        const RelaydAddress installed = RelaydAddress::fromEnvironment();
        QCOMPARE(installed.host(), QLatin1String(RelaydAddress::InstalledSocket));
        QVERIFY(installed.isSocket());
    }
    QCOMPARE(log.messages().size(), 1);
}

void TestRelaydAccount::passwordGoesToNoStandIn_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("tried");

    // tried: what the client logs once it has tried to reach the broker, or has found it
    // has none to reach.
    QTest::newRow("installation's default") << QByteArray() << "has no bus at";
    QTest::newRow("malformed") << QByteArray("127.0.0.1") << "no broker is reached";
}

// While the installation's broker is down (an upgrade, a boot, a crash), any account of the
// computer may listen on the port that a broker on loopback would have had.
void TestRelaydAccount::passwordGoesToNoStandIn()
{
    QFETCH(QByteArray, address);
    QFETCH(QString, tried);

    QTcpServer standIn;
    if (!standIn.listen(QHostAddress::LocalHost, 1883))
        QSKIP("127.0.0.1:1883 is taken, where the stand-in would listen");
    const QByteArray password
            = "standin-" + QByteArray::number(QRandomGenerator::global()->generate64());
    const QString file = m_files.filePath(QStringLiteral("standin.account"));
    QVERIFY(writeFile(file, "user=kovar\npassword=" + password + "\n", 0600));

    EnvironmentOverride environment;
    environment.set("RELAYD_ADDRESS", address);
    environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(file));
    LogCapture log;
    TestBusClient client(QStringLiteral("relaydtest-standin"));
    QVERIFY(client.start());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen() || log.contains(tried), BusWaitMs);

    // A client writes its CONNECT as soon as its connection is taken, before it can tell
    // that nothing answers: whatever it sent has reached the stand-in by now.
    standIn.waitForNewConnection(0);
    while (QTcpSocket *connection = standIn.nextPendingConnection()) {
        if (connection->bytesAvailable() == 0)
            connection->waitForReadyRead(BusWaitMs);
        const QByteArray bytes = connection->readAll();
        QVERIFY2(!bytes.contains(password), bytes.toHex().constData());
        // An MQTT CONNECT starts with the byte 0x10.
        QVERIFY2(!bytes.startsWith('\x10'), bytes.toHex().constData());
    }
}

void TestRelaydAccount::installedAccountsAdmitTheirUsers_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("inBrokersGroup");
    QTest::addColumn<int>("outcome");

    // The installation is made through sudo by the desktop user, whom the script puts into
    // the broker's group: the programs svcwarden starts as that user have it, and so does
    // the user's next desktop session.
    QTest::newRow("desktop user") << DesktopUser << true << int(ProbeAdmitted);
    QTest::newRow("desktop user before the next login")
            << DesktopUser << false << int(ProbeNoAccess);
    // The group lets a program reach the broker, and only an account lets it in.
    QTest::newRow("another user in the broker's group") << "daemon" << true << int(ProbeRefused);
    QTest::newRow("another user") << "daemon" << false << int(ProbeNoAccess);
    QTest::newRow("root") << "root" << false << int(ProbeAdmitted);
}

// After the one command of a shop's installation, the programs its desktop user starts,
// and those the services manager runs as that user, are on the bus with nothing set but
// the broker's address and the profile folder; other accounts are not.
void TestRelaydAccount::installedAccountsAdmitTheirUsers()
{
    QFETCH(QString, login);
    QFETCH(bool, inBrokersGroup);
    QFETCH(int, outcome);

    if (::geteuid() != 0)
        QSKIP("The accounts script gives files to other accounts, and the clients run as them: "
              "this needs root");
    const Account desktopUser = account(DesktopUser);
    const Account runAs = account(login);
    if (!desktopUser.found || !runAs.found)
        QSKIP("This computer lacks the accounts nobody and daemon");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        QSKIP("setpriv (util-linux) is not installed");
    if (const QString problem = scriptCannotRunApart(); !problem.isEmpty())
        QSKIP(qPrintable(problem));

    if (!m_installed) {
        auto installed = std::make_unique<DeployedBroker>(QStringLiteral(KOVAR_DEPLOY_DIR));
        QVERIFY2(installed->start(DesktopUser), qPrintable(installed->errorString()));
        m_installed = std::move(installed);
    }
    // The socket is the broker's group's, whoever that group is on this computer.
    struct stat socket
    {
    };
    QVERIFY(::stat(QFile::encodeName(m_installed->address()).constData(), &socket) == 0);
    QVERIFY(S_ISSOCK(socket.st_mode));
    QCOMPARE(socket.st_mode & 0007, mode_t(0));
    // A client without the group finds the socket closed; the group database of this
    // computer tells whether the account's next login would open it.
    const group *socketGroup = ::getgrgid(socket.st_gid);
    if (outcome == ProbeNoAccess && socketGroup && isInGroup(login, socketGroup->gr_name))
        outcome = ProbeNotInGroup;

    QByteArray output;
    const int probed
            = probeAs(runAs, inBrokersGroup ? std::optional<gid_t>(socket.st_gid) : std::nullopt,
                      m_installed->address(), m_installed->profile(), &output);
    QVERIFY2(probed == outcome, output.constData());
    if (outcome == ProbeRefused)
        QVERIFY2(output.contains("not authorised"), output.constData());

    const QString config = m_installed->profile() + QStringLiteral("/TELVO/.config");
    const RelaydAccount installed
            = RelaydAccount::fromFile(config + QStringLiteral("/relayd.account"));
    QVERIFY(installed.isValid());
    QVERIFY(!output.contains(installed.password().toUtf8()));
    if (runAs.uid == desktopUser.uid) {
        // Its file is that user's alone, and so are the folders that ventrix keeps its
        // settings and the services queue in.
        const QList<QPair<QString, mode_t>> owned {
                {config + QStringLiteral("/relayd.nobody.account"), 0600},
                {config, 0700},
                {m_installed->profile() + QStringLiteral("/TELVO"), 0700}};
        for (const auto &[path, mode] : owned) {
            struct stat status
            {
            };
            QVERIFY2(::stat(QFile::encodeName(path).constData(), &status) == 0, qPrintable(path));
            QCOMPARE(status.st_uid, desktopUser.uid);
            QCOMPARE(status.st_mode & 07777, mode);
        }
        // The script put that user into the broker's group, unless it was there already.
        const QStringList joined {QStringLiteral("--append --groups mosquitto ") + DesktopUser};
        QCOMPARE(m_installed->groupChanges(),
                 isInGroup(DesktopUser, "mosquitto") ? QStringList() : joined);
    }
}

void TestRelaydAccount::furtherDesktopAccountLeavesTheOthersOnTheBus_data()
{
    QTest::addColumn<QString>("sudoUser");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("passwordsKept");

    // The shop's desktop user has installed the bus; a further account of the computer,
    // to which that user's profile folders are closed, is given an account of its own.
    const QString further = QStringLiteral("daemon:daemon");
    QTest::newRow("by the administrator") << DesktopUser << QStringList {further} << true;
    QTest::newRow("through sudo by that account") << "daemon" << QStringList() << true;
    // Asked for, every account gets a new password, in all their files at once.
    QTest::newRow("with new passwords for all")
            << DesktopUser << QStringList {QStringLiteral("--new-passwords"), further} << false;
}

// The accounts script run again for a further desktop account: before, it gave the shared
// account a new password in the files of that run only, so that after the broker's restart
// the first user's programs (kovar and the print service) were refused, and wrote the
// further account's file where that account could not read it.
void TestRelaydAccount::furtherDesktopAccountLeavesTheOthersOnTheBus()
{
    QFETCH(QString, sudoUser);
    QFETCH(QStringList, arguments);
    QFETCH(bool, passwordsKept);

    if (::geteuid() != 0)
        QSKIP("The accounts script gives files to other accounts, and the clients run as them: "
              "this needs root");
    const QString furtherUser = QStringLiteral("daemon");
    if (!account(DesktopUser).found || !account(furtherUser).found)
        QSKIP("This computer lacks the accounts nobody and daemon");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv (util-linux) is not installed");
    if (const QString problem = scriptCannotRunApart(); !problem.isEmpty())
        QSKIP(qPrintable(problem));

    DeployedBroker installed(QStringLiteral(KOVAR_DEPLOY_DIR));
    QVERIFY2(installed.start(DesktopUser), qPrintable(installed.errorString()));
    const QString config = installed.profile() + QStringLiteral("/TELVO/.config");
    const QStringList firstFiles {config + QStringLiteral("/relayd.account"),
                                  config + QStringLiteral("/relayd.nobody.account")};
    const auto contents = [&firstFiles] {
        QList<QByteArray> all;
        for (const QString &path : firstFiles) {
            QFile file(path);
            all.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return all;
    };
    const QList<QByteArray> before = contents();

    QVERIFY2(installed.runAccountsScript(sudoUser, arguments), qPrintable(installed.errorString()));
    // Nothing it says would take the profile from its owner.
    QVERIFY2(!installed.scriptOutput().contains("chown"), installed.scriptOutput().constData());
    QVERIFY2(installed.restart(), qPrintable(installed.errorString()));
    const QList<QByteArray> after = contents();
    for (int i = 0; i < firstFiles.size(); ++i) {
        QVERIFY2(!after.at(i).isEmpty(), qPrintable(firstFiles.at(i)));
        QCOMPARE(after.at(i) == before.at(i), passwordsKept);
    }

    // Everyone logs in after the broker's restart: the first desktop user's programs,
    // root's, and the further account's from its next login, which has the broker's group.
    struct stat socket
    {
    };
    QVERIFY(::stat(QFile::encodeName(installed.address()).constData(), &socket) == 0);
    for (const QString &login : {DesktopUser, QStringLiteral("root"), furtherUser}) {
        const Account runAs = account(login);
        QByteArray output;
        const int probed = probeAs(
                runAs, runAs.uid == 0 ? std::nullopt : std::optional<gid_t>(socket.st_gid),
                installed.address(), installed.profile(), &output);
        QVERIFY2(probed == ProbeAdmitted,
                 qPrintable(login + QStringLiteral(": ") + QString::fromUtf8(output)));
    }
    if (!isInGroup(furtherUser, "mosquitto")) {
        QVERIFY(installed.groupChanges().contains(QStringLiteral("--append --groups mosquitto ")
                                                  + furtherUser));
    }
}

void TestRelaydAccount::failureIsNamed_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("accountFile");
    QTest::addColumn<bus::RelaydFailure>("failure");

    // address "broker": the broker's own; "listener": a port that takes the connection and
    // never answers; "old broker": one that answers every login as a broker without MQTT 5;
    // "closed": a port nobody listens on. accountFile "programs": the
    // account the broker knows; "wrong": its name with another password.
    QTest::newRow("admitted") << "broker"
                              << "programs" << bus::RelaydFailure::None;
    QTest::newRow("no account file") << "broker"
                                     << "none.account" << bus::RelaydFailure::NoAccount;
    QTest::newRow("wrong password") << "broker"
                                    << "wrong" << bus::RelaydFailure::LoginRefused;
    QTest::newRow("no socket there") << "missing.sock"
                                     << "programs" << bus::RelaydFailure::NoBroker;
    QTest::newRow("nobody listens") << "closed"
                                    << "programs" << bus::RelaydFailure::NoBroker;
    QTest::newRow("no answer to the login") << "listener"
                                            << "programs" << bus::RelaydFailure::NoBroker;
    // A broker older than MQTT 5 refuses the protocol, as MQTT 3.1.1 has it refuse one.
    QTest::newRow("broker too old") << "old broker"
                                    << "programs" << bus::RelaydFailure::OldBroker;
    QTest::newRow("malformed address") << "127.0.0.1"
                                       << "programs" << bus::RelaydFailure::BadAddress;
}

// A program that cannot get on the bus can tell its user why: nothing answers where it
// looks for the broker, or the broker turns its login away.
void TestRelaydAccount::failureIsNamed()
{
    QFETCH(QString, address);
    QFETCH(QString, accountFile);
    QFETCH(bus::RelaydFailure, failure);

    EnvironmentOverride environment;
    QTcpServer listener;
    if (address == QLatin1String("old broker")) {
        // CONNACK, remaining length 2, no session, "unacceptable protocol version".
        connect(&listener, &QTcpServer::newConnection, &listener, [&listener] {
            while (QTcpSocket *login = listener.nextPendingConnection())
                login->write(QByteArray::fromHex("20020001"));
        });
    }
    if (address == QLatin1String("listener") || address == QLatin1String("closed")
        || address == QLatin1String("old broker")) {
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        environment.set("RELAYD_ADDRESS", "127.0.0.1:" + QByteArray::number(listener.serverPort()));
        if (address == QLatin1String("closed"))
            listener.close();
    } else if (address.endsWith(QLatin1String(".sock"))) {
        environment.set("RELAYD_ADDRESS", QFile::encodeName(m_files.filePath(address)));
    } else if (address != QLatin1String("broker")) {
        environment.set("RELAYD_ADDRESS", address.toUtf8());
    }
    if (accountFile == QLatin1String("wrong")) {
        const QString path = m_files.filePath(QStringLiteral("wrong.account"));
        QVERIFY(writeFile(path, "user=" + m_broker.user().toUtf8() + "\npassword=wrong\n", 0600));
        environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(path));
    } else if (accountFile != QLatin1String("programs")) {
        environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(m_files.filePath(accountFile)));
    }

    TestBusClient client(QStringLiteral("relaydtest-failure"));
    QSignalSpy told(&client, &bus::RelaydController::failureChanged);
    QVERIFY(client.start());
    if (failure == bus::RelaydFailure::None) {
        QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), BusWaitMs);
        QCOMPARE(told.count(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, BusWaitMs);
        QCOMPARE(told.first().first().value<bus::RelaydFailure>(), failure);
        QCOMPARE(client.failure(), failure);
        QVERIFY(!client.isOpen());
    }
}

// Once the account is put right, the client gets on the bus and its failure is gone.
void TestRelaydAccount::failureGoesOnceAdmitted()
{
    const QString path = m_files.filePath(QStringLiteral("putright.account"));
    QVERIFY(writeFile(path, "user=" + m_broker.user().toUtf8() + "\npassword=wrong\n", 0600));
    EnvironmentOverride environment;
    environment.set("RELAYD_ACCOUNT_FILE", QFile::encodeName(path));

    TestBusClient client(QStringLiteral("relaydtest-putright"));
    QVERIFY(client.start());
    QTRY_COMPARE_WITH_TIMEOUT(client.failure(), bus::RelaydFailure::LoginRefused, BusWaitMs);
    QFile::remove(path);
    QVERIFY(QFile::copy(m_broker.accountFile(), path));
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), BusWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(client.failure(), bus::RelaydFailure::None, BusWaitMs);
}

void TestRelaydAccount::closedSocketTellsWhetherALoginHelps_data()
{
    QTest::addColumn<bool>("member");
    QTest::addColumn<int>("outcome");

    // The accounts script has put the account into the socket's group, but the program
    // runs in a session begun before: the account's next login helps.
    QTest::newRow("member without the group yet") << true << int(ProbeNotInGroup);
    // Nobody put it there: a login does not help.
    QTest::newRow("not a member") << false << int(ProbeNoAccess);
}

// The broker's socket is its group's only. A program that cannot reach it tells whether
// its account is a member of that group already, without the process having the group.
void TestRelaydAccount::closedSocketTellsWhetherALoginHelps()
{
    QFETCH(bool, member);
    QFETCH(int, outcome);

    if (::geteuid() != 0)
        QSKIP("The clients run as other accounts, and the socket is given to a group of "
              "theirs: this needs root");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv (util-linux) is not installed");
    const Membership membership = someMembership();
    if (!membership.found)
        QSKIP("The group database of this computer lists no account other than root as a "
              "member of a further group");
    Account runAs = membership.account;
    if (!member) {
        runAs = Account {};
        const group *entry = ::getgrgid(membership.group);
        for (const QString &login : {QStringLiteral("nobody"), QStringLiteral("daemon")}) {
            const Account candidate = account(login);
            if (!runAs.found && candidate.found && candidate.uid != 0 && entry
                && !isInGroup(login, entry->gr_name))
                runAs = candidate;
        }
        if (!runAs.found)
            QSKIP("This computer has neither nobody nor daemon outside the group");
    }

    // A folder every account may pass through, as /var/lib, with a socket of the group's.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0755) == 0);
    const QString path = folder.filePath(QStringLiteral("relayd.sock"));
    QLocalServer broker;
    QVERIFY2(broker.listen(path), qPrintable(broker.errorString()));
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(::chown(name.constData(), 0, membership.group) == 0);
    QVERIFY(::chmod(name.constData(), 0660) == 0);

    QByteArray output;
    QCOMPARE(probeAs(runAs, std::nullopt, path, folder.path(), &output), outcome);
    QVERIFY2(output.contains(member ? "is a member of the socket's group"
                                    : "is not a member of the socket's group"),
             output.constData());
}

void TestRelaydAccount::accountsScriptFollowsNoLinkOfTheUser_data()
{
    QTest::addColumn<bool>("usersProfile");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("stops");

    // Whose the profile folder is (TELVO and its .config are the desktop user's); the name
    // in it that the user has made a link to a folder of root's.
    QTest::newRow("settings folder swapped for a link") << false << "TELVO/.config" << true;
    QTest::newRow("installation folder swapped for a link") << true << "TELVO" << true;
    // Root's file takes the link's name.
    QTest::newRow("account file swapped for a link to a folder")
            << false << "TELVO/.config/relayd.account" << false;
}

// The accounts script runs as root and writes in the desktop user's folders, where that
// user may swap any name for a link at any time.
void TestRelaydAccount::accountsScriptFollowsNoLinkOfTheUser()
{
    QFETCH(bool, usersProfile);
    QFETCH(QString, link);
    QFETCH(bool, stops);
    if (const QString problem = scriptCannotRunForTheDesktopUser(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    const Account desktopUser = account(DesktopUser);

    InstalledFolders folders;
    QVERIFY(folders.make(desktopUser, usersProfile));
    const QString rootOnly = folders.rootOnly();
    const QString linkPath = folders.profile() + QLatin1Char('/') + link;
    QVERIFY(folders.plant(link, rootOnly, desktopUser));
    const QStringList before = folderState(rootOnly);

    QByteArray errors;
    const int exitCode = folders.runAccountsScript(&errors);

    QCOMPARE(folderState(rootOnly), before);
    QVERIFY2(exitCode >= 0 && (exitCode != 0) == stops, errors.constData());
    if (stops) {
        QVERIFY2(errors.contains("nothing is written there"), errors.constData());
        return;
    }
    struct stat status
    {
    };
    QCOMPARE(::lstat(QFile::encodeName(linkPath).constData(), &status), 0);
    QVERIFY(S_ISREG(status.st_mode));
    QCOMPARE(status.st_uid, uid_t(0));
    QCOMPARE(status.st_mode & 07777, mode_t(0600));
}

// The desktop user owns .config, where the accounts script writes root's account file and
// hers as root: racing it, she swaps every folder it makes there for one of hers with links
// to a file of root's, and every file it puts there for such a link, run after run. No file
// of root's is written or handed to her; the script writes its files or stops, saying so,
// and, once she stops, gives both accounts their files again.
void TestRelaydAccount::accountsScriptWritesNothingOfRootsForARacingUser()
{
    if (const QString problem = scriptCannotRunForTheDesktopUser(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    const Account desktopUser = account(DesktopUser);

    InstalledFolders folders;
    QVERIFY(folders.make(desktopUser, false));
    QByteArray errors;
    QVERIFY2(folders.runAccountsScript(&errors) == 0, errors.constData());
    const QString rootsFile = folders.rootOnly() + QStringLiteral("/root.account");
    const QStringList before = folderState(folders.rootOnly());
    const QStringList files {folders.config() + QStringLiteral("/relayd.account"),
                             folders.config() + QStringLiteral("/relayd.nobody.account")};

    const QByteArray config = QFile::encodeName(folders.config());
    const QByteArray target = QFile::encodeName(rootsFile);
    ForeignProcess racer("nobody", [&config, &target](int hold, int told) {
        raceInFolder(config.constData(), target.constData(), hold, told);
    });
    long swapped = 0;
    QVERIFY(racer.isStarted() && racer.read(&swapped, sizeof swapped));
    for (int run = 0; run < 10; ++run) {
        // Gone, so that the script writes both anew.
        for (const QString &file : files)
            QFile::remove(file);
        const int exitCode = folders.runAccountsScript(&errors);
        QCOMPARE(folderState(folders.rootOnly()), before);
        QVERIFY2(exitCode == 0 || (exitCode == 1 && errors.contains("nothing is written there")),
                 errors.constData());
    }
    racer.finish();
    QVERIFY(racer.read(&swapped, sizeof swapped));
    racer.stop();
    qInfo("The desktop user swapped %ld things the script made", swapped);

    for (const QString &file : files)
        QFile::remove(file);
    QVERIFY2(folders.runAccountsScript(&errors) == 0, errors.constData());
    for (const uid_t owner : {uid_t(0), desktopUser.uid}) {
        struct stat status = {};
        const QString &file = files.at(owner == 0 ? 0 : 1);
        QCOMPARE(::lstat(QFile::encodeName(file).constData(), &status), 0);
        QVERIFY2(S_ISREG(status.st_mode) && status.st_uid == owner, qPrintable(file));
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
    }
    QCOMPARE(folderState(folders.rootOnly()), before);
}

QTEST_GUILESS_MAIN(TestRelaydAccount)
#include "tst_relaydaccount.moc"
