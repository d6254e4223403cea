// The account's own runtime folder: where it is, what it takes as its own, and what it
// refuses.

#include "support/environmentoverride.h"
#include "support/logcapture.h"
#include "support/umaskscope.h"

#include "qtkit/runtimefolder.h"
#include "qtkit/useraccount.h"

#include <QLocalServer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets a test column hold the enum; it has to stand before the first addColumn or QFETCH that uses
// the type.
Q_DECLARE_METATYPE(qtkit::RuntimeFolder::Problem)

namespace {

using qtkit::RuntimeFolder;

// Qt reports the running user's rights beside the owner's, so comparing with the permissions of an
// own folder needs both sets.
const QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                     | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

// The account that stands for another one of the computer; null when there is none or
// files cannot be given to it.
const passwd *otherAccount()
{
    // The entry lies in storage that the next look-up in the user database may overwrite: use it
    // at once and do not keep the pointer.
    return ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
}

// False both when there is no other account and when the change fails. Being lchown, it gives away
// a link itself, not what the link points to.
bool giveToOtherAccount(const QString &path)
{
    const passwd *other = otherAccount();
    return other
           && ::lchown(QFile::encodeName(path).constData(), other->pw_uid, other->pw_gid) == 0;
}

// Who is in a group, as the user database has it, and to whom.
struct GroupOfTheComputer
{
    gid_t gid = 0;
    // Those it lists.
    QSet<uid_t> listed;
    // Those whose own group it is.
    QSet<uid_t> ownGroupOf;
};

enum class GroupKind {
    // Its owner's alone: the owner's own group that nobody else has, or that lists only the
    // owner.
    PrivateToTheOwner,
    // Whether the running account is listed too makes no difference.
    ListsAnotherAccount,
    // Lists nobody, so the group's entry alone looks empty; only the user database shows whose it
    // is.
    AnotherAccountsOwn,
    NobodyIsIn,
};

// Reads the users first, since a group's entry gives login names only and need not mention
// accounts that have it as their own group. For a user 1000 whose own group is 1000, the entry may
// list nobody while ownGroupOf holds 1000.
QList<GroupOfTheComputer> groupsOfTheComputer()
{
    QHash<QByteArray, uid_t> uids;
    QHash<gid_t, QSet<uid_t>> ownGroups;
    ::setpwent();
    while (const passwd *account = ::getpwent()) {
        uids.insert(account->pw_name, account->pw_uid);
        ownGroups[account->pw_gid].insert(account->pw_uid);
    }
    ::endpwent();
    QList<GroupOfTheComputer> groups;
    ::setgrent();
    while (const group *entry = ::getgrent()) {
        GroupOfTheComputer found;
        found.gid = entry->gr_gid;
        found.ownGroupOf = ownGroups.value(entry->gr_gid);
        // The list ends with a null pointer. A login the user database does not know is entered as
        // uid -1, so it counts as another account rather than vanishing and making the group look
        // private.
        for (char **login = entry->gr_mem; *login; ++login)
            found.listed.insert(uids.value(*login, uid_t(-1)));
        groups.append(found);
    }
    ::endgrent();
    return groups;
}

// A group of the given kind that the running account may give its files to.
std::optional<gid_t> groupOfKind(GroupKind kind)
{
    const uid_t self = ::geteuid();
    const QSet<uid_t> ownerAlone {self};
    for (const GroupOfTheComputer &found : groupsOfTheComputer()) {
        // Root may give a file to any group, another account only to those it is in: its effective
        // group or one of its supplementary groups.
        if (self != 0 && found.gid != ::getegid()) {
            // The first call only asks how many groups there are, the second fills the list. A
            // failure, -1, becomes an empty list, and the group is passed over.
            std::vector<gid_t> mine(size_t(std::max(0, ::getgroups(0, nullptr))));
            mine.resize(size_t(std::max(0, ::getgroups(int(mine.size()), mine.data()))));
            if (std::find(mine.cbegin(), mine.cend(), found.gid) == mine.cend())
                continue;
        }
        const QSet<uid_t> everyone = found.listed + found.ownGroupOf;
        const bool wanted = [&] {
            switch (kind) {
            case GroupKind::PrivateToTheOwner:
                // Listing the owner in the owner's own group changes nothing, as the union is
                // still that one uid.
                return everyone == ownerAlone;
            case GroupKind::ListsAnotherAccount:
                // Looks at the listed accounts only, so a group that is also somebody's own still
                // qualifies; the next kind asks for an empty list, which keeps the two apart.
                return !(found.listed - ownerAlone).isEmpty();
            case GroupKind::AnotherAccountsOwn:
                return found.listed.isEmpty() && !(found.ownGroupOf - ownerAlone).isEmpty();
            case GroupKind::NobodyIsIn:
                return everyone.isEmpty();
            }
            return false;
        }();
        if (wanted)
            return found.gid;
    }
    // No such group is a matter of the computer, not a failure: the caller skips the row.
    return std::nullopt;
}

// The rows whose home its group may write, and what group it is.
const QHash<QString, GroupKind> &homeGroups()
{
    // The keys must match the "before" texts of inTheHome_data letter for letter. A text that
    // matches no branch in inTheHome leaves the home as it was made, and the row would then test
    // an ordinary home.
    static const QHash<QString, GroupKind> kinds {
            {QStringLiteral("home 0775 of a private group"), GroupKind::PrivateToTheOwner},
            {QStringLiteral("home 0775 of a group that lists another account"),
             GroupKind::ListsAnotherAccount},
            {QStringLiteral("home 0775 of another account's own group"),
             GroupKind::AnotherAccountsOwn},
            {QStringLiteral("home 0775 of a group nobody is in"), GroupKind::NobodyIsIn},
    };
    return kinds;
}

} // namespace

Q_DECLARE_METATYPE(mode_t)

class TestRuntimeFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each row, not once per function, so every row starts with a fresh, empty home.
    void init();
    void cleanup();

    void inTheHome_data();
    void inTheHome();
    void accountsFolderIsInItsHomeWhateverTheEnvironment();
    void entry_data();
    void entry();

private:
    // Needs m_home, so it may be called only between init and cleanup.
    QString home() const { return m_home->path(); }
    QString folder() const { return m_home->filePath(QLatin1String(RuntimeFolder::NAME)); }

    std::unique_ptr<QTemporaryDir> m_home;
};

void TestRuntimeFolder::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

void TestRuntimeFolder::cleanup()
{
    // Rows change the home's mode, so its owner gets full rights back before the folder is
    // removed. This must come before the reset, as home() reads m_home.
    QFile::setPermissions(home(), OwnerOnly);
    m_home.reset();
}

void TestRuntimeFolder::inTheHome_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("taken");
    // In the reason it is not, or in the log when it is.
    QTest::addColumn<QString>("said");
    // What a caller that speaks to a person is given, and where: "home" or "folder".
    QTest::addColumn<RuntimeFolder::Problem>("problem");
    QTest::addColumn<QString>("place");

    using P = RuntimeFolder::Problem;
    QTest::newRow("made when missing") << "nothing" << true << QString() << P::None << QString();
    QTest::newRow("own folder") << "own folder" << true << QString() << P::None << QString();
    // An own folder that is too open is repaired, not refused: it ends as the owner's alone, and
    // the log tells of the mode it had.
    QTest::newRow("own folder open to others")
            << "own folder open to others" << true << "was open to other accounts (mode 0755)"
            << P::None << QString();
    QTest::newRow("folder of another account")
            << "folder of another account" << false << "belongs to nobody" << P::FolderForeign
            << "folder";
    // Refused although the target belongs to the account: the entry itself has to be a folder.
    QTest::newRow("link to an own folder")
            << "link" << false << "is a link, not a folder" << P::NotAFolder << "folder";
    QTest::newRow("file") << "file" << false << "is a file, not a folder" << P::NotAFolder
                          << "folder";
    QTest::newRow("home open to others")
            << "home open to others" << false << "other accounts may write the home folder"
            << P::HomeOpenToOthers << "home";
    // With the sticky bit, others may add entries to the home but not rename or remove the
    // account's folder, so the same open mode is accepted.
    QTest::newRow("sticky home open to others")
            << "sticky home open to others" << true << QString() << P::None << QString();
    // Homes of 0775 with a group of the user's own, where user private groups are the rule.
    QTest::newRow("home its owner's private group may write")
            << "home 0775 of a private group" << true << QString() << P::None << QString();
    QTest::newRow("home its group may write, which lists another account")
            << "home 0775 of a group that lists another account" << false
            << "other accounts may write the home folder" << P::HomeOpenToOthers << "home";
    QTest::newRow("home its group may write, which is another account's own")
            << "home 0775 of another account's own group" << false
            << "other accounts may write the home folder" << P::HomeOpenToOthers << "home";
    // Refused as well, though no account gains by the group right now; the reason given differs
    // from that of a group with other members.
    QTest::newRow("home its group may write, which nobody is in")
            << "home 0775 of a group nobody is in" << false << "nobody is in its group"
            << P::HomeOpenToOthers << "home";
    QTest::newRow("home of another account") << "home of another account" << false
                                             << "belongs to nobody" << P::HomeForeign << "home";
    QTest::newRow("no home") << "no home" << false << "cannot be opened" << P::HomeUnreachable
                             << "home";
}

void TestRuntimeFolder::inTheHome()
{
    QFETCH(QString, before);
    QFETCH(bool, taken);
    QFETCH(QString, said);
    QFETCH(RuntimeFolder::Problem, problem);
    QFETCH(QString, place);

    // Also matches two of the group rows, those that list another account or are another account's
    // own, so these need root too.
    if (before.contains(QLatin1String("another account")) && !otherAccount())
        QSKIP("Giving a folder to another account takes root and the account nobody");
    // A copy that the "no home" row can point elsewhere; folder() goes on using m_home.
    QString home = this->home();
    // Declared out here so that the link's target lasts until the checks are done.
    const QTemporaryDir elsewhere;
    if (before == QLatin1String("own folder")) {
        QVERIFY(QDir().mkdir(folder()));
        QVERIFY(QFile::setPermissions(folder(), OwnerOnly));
    } else if (before == QLatin1String("own folder open to others")) {
        QVERIFY(QDir().mkdir(folder()));
        QVERIFY(QFile::setPermissions(folder(), OwnerOnly | QFile::ReadGroup | QFile::ExeGroup
                                                        | QFile::ReadOther | QFile::ExeOther));
    } else if (before == QLatin1String("folder of another account")) {
        QVERIFY(QDir().mkdir(folder()));
        QVERIFY(giveToOtherAccount(folder()));
    } else if (before == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere.path(), folder()));
    } else if (before == QLatin1String("file")) {
        QFile file(folder());
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (before == QLatin1String("home open to others")) {
        QCOMPARE(::chmod(QFile::encodeName(home).constData(), 0777), 0);
    } else if (before == QLatin1String("sticky home open to others")) {
        // Set through chmod because QFile::Permissions has no flag for the sticky bit.
        QCOMPARE(::chmod(QFile::encodeName(home).constData(), 01777), 0);
    } else if (before == QLatin1String("home of another account")) {
        QVERIFY(giveToOtherAccount(home));
    } else if (homeGroups().contains(before)) {
        const std::optional<gid_t> gid = groupOfKind(homeGroups().value(before));
        if (!gid)
            QSKIP("No group of that kind on this computer that this account may give a folder to");
        // An owner of -1 leaves the owner as it is, so only the group changes and the home still
        // belongs to the account.
        QCOMPARE(::chown(QFile::encodeName(home).constData(), uid_t(-1), *gid), 0);
        QCOMPARE(::chmod(QFile::encodeName(home).constData(), 0775), 0);
    } else if (before == QLatin1String("no home")) {
        // A path that is never created, which is why the error expected below is ENOENT.
        home = m_home->filePath(QStringLiteral("gone"));
    }
    const QFileInfo beforeInfo(folder());

    // Under any umask, the folder made is the owner's alone.
    const UmaskScope umask(0);
    LogCapture log;
    RuntimeFolder::Failure failure;
    // Starts with a problem the accepted rows do not have, so they show that success sets it back
    // to None. In the rows that do expect NotAFolder, the text and the place show that the call
    // filled it in.
    failure.problem = RuntimeFolder::Problem::NotAFolder;
    const QString path = RuntimeFolder::in(home, &failure);
    QCOMPARE(failure.problem, problem);
    if (!taken) {
        QVERIFY(path.isEmpty());
        const QString &error = failure.text;
        QVERIFY2(error.contains(said), qPrintable(error));
        // Here home is the local copy, so for the row without a home it is the path that does not
        // exist.
        QCOMPARE(failure.place, place == QLatin1String("home") ? home : folder());
        if (problem == RuntimeFolder::Problem::HomeForeign
            || problem == RuntimeFolder::Problem::FolderForeign) {
            QCOMPARE(failure.owner, ::getpwnam("nobody")->pw_uid);
        }
        if (problem == RuntimeFolder::Problem::HomeUnreachable)
            QCOMPARE(failure.error, ENOENT);
        // The reason as the older call gives it.
        QString plain;
        // Asks a second time through the other overload: a refusal has to repeat with the same
        // words.
        QVERIFY(RuntimeFolder::in(home, &plain).isEmpty());
        QCOMPARE(plain, error);
        // Whatever was there is left as it was.
        const QFileInfo after(folder());
        QCOMPARE(after.exists(), beforeInfo.exists());
        if (after.exists()) {
            QCOMPARE(after.isSymLink(), beforeInfo.isSymLink());
            QCOMPARE(after.ownerId(), beforeInfo.ownerId());
            QCOMPARE(after.permissions(), beforeInfo.permissions());
        }
        return;
    }
    QCOMPARE(path, folder());
    const QFileInfo made(path);
    // isDir() follows links, so a link to a folder would pass it; hence the second test.
    QVERIFY(made.isDir() && !made.isSymLink());
    QCOMPARE(made.ownerId(), uint(::geteuid()));
    // With the umask at 0 nothing is masked for the call, so a folder just made is closed only if
    // the code itself closes it.
    QCOMPARE(made.permissions(), OwnerOnly);
    // Only the repaired folder has something to say; the other accepted rows must leave the log
    // empty.
    if (!said.isEmpty())
        QVERIFY2(log.contains(said), qPrintable(log.messages().join(QLatin1Char('\n'))));
    else
        QVERIFY(log.messages().isEmpty());
}

// svcwarden's programs have no XDG_RUNTIME_DIR and the desktop's have one; HOME may say
// anything. Every program of the account meets in the same folder all the same.
void TestRuntimeFolder::accountsFolderIsInItsHomeWhateverTheEnvironment()
{
    const std::optional<qtkit::UserAccount> account = qtkit::UserAccount::lookUp(::geteuid());
    QVERIFY(account);
    // Built from the user database's home, not from HOME, so it does not depend on how the test
    // was started.
    const QString expected
            = account->home() + QLatin1Char('/') + QLatin1String(RuntimeFolder::NAME);
    QString error;
    const QString plain = RuntimeFolder::path(&error);
    // This asks about the real account's home, not the temporary one, so a refusal there says
    // nothing about the code and the case is skipped.
    if (plain.isEmpty())
        QSKIP(qPrintable(QStringLiteral("This account has no runtime folder: ") + error));
    QCOMPARE(plain, expected);

    QString elsewhere;
    {
        // Both variables name a folder that exists and is the account's own, so following either
        // would succeed and give a different path. The braces end the override's life before the
        // comparison.
        EnvironmentOverride environment;
        environment.set("HOME", QFile::encodeName(this->home()));
        environment.set("XDG_RUNTIME_DIR", QFile::encodeName(this->home()));
        elsewhere = RuntimeFolder::path(&error);
    }
    QCOMPARE(elsewhere, expected);
    QCOMPARE(RuntimeFolder::filePath(QStringLiteral("receiptFile")),
             expected + QStringLiteral("/receiptFile"));
}

void TestRuntimeFolder::entry_data()
{
    QTest::addColumn<QString>("what");
    // The file type the caller expects, as the type bits of st_mode have it.
    QTest::addColumn<mode_t>("kind");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("why");

    QTest::newRow("nothing") << "nothing" << mode_t(S_IFREG) << int(RuntimeFolder::Missing)
                             << QString();
    QTest::newRow("own file") << "file" << mode_t(S_IFREG) << int(RuntimeFolder::Own) << QString();
    QTest::newRow("own socket") << "socket" << mode_t(S_IFSOCK) << int(RuntimeFolder::Own)
                                << QString();
    // Being the account's own is not enough: an entry of the wrong type counts as Foreign too.
    QTest::newRow("file where a socket goes")
            << "file" << mode_t(S_IFSOCK) << int(RuntimeFolder::Foreign) << "it is a file";
    QTest::newRow("folder where a file goes")
            << "folder" << mode_t(S_IFREG) << int(RuntimeFolder::Foreign) << "it is a folder";
    // The target is an own file of the right type, so the row passes only if the link itself is
    // looked at.
    QTest::newRow("link to an own file")
            << "link" << mode_t(S_IFREG) << int(RuntimeFolder::Foreign) << "it is a link";
    QTest::newRow("file of another account")
            << "file of another account" << mode_t(S_IFREG) << int(RuntimeFolder::Foreign)
            << "it is a file of nobody";
}

void TestRuntimeFolder::entry()
{
    QFETCH(QString, what);
    QFETCH(mode_t, kind);
    QFETCH(int, entry);
    QFETCH(QString, why);

    const QString path = m_home->filePath(QStringLiteral("name"));
    const QString target = m_home->filePath(QStringLiteral("target"));
    // Lives to the end of the function, because closing the server removes its socket, and the
    // entry would then be Missing.
    QLocalServer server;
    // Covers "file of another account" as well, which is made as an own file here and given away
    // below.
    if (what.startsWith(QLatin1String("file"))) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (what == QLatin1String("socket")) {
        QVERIFY(server.listen(path));
    } else if (what == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (what == QLatin1String("link")) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(target, path));
    }
    // The order matters: ownership is changed only in the row that asks for it, and only after the
    // file exists.
    if (what.endsWith(QLatin1String("another account")) && !giveToOtherAccount(path))
        QSKIP("Giving a file to another account takes root and the account nobody");

    QString told;
    QCOMPARE(int(RuntimeFolder::entry(path, kind, &told)), entry);
    // An empty reason matches any text, so the rows without one do not check what is told.
    QVERIFY2(told.startsWith(why), qPrintable(told));
}

QTEST_GUILESS_MAIN(TestRuntimeFolder)
#include "tst_runtimefolder.moc"
