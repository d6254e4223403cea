// Root's programs keep their files in the profile folder, which belongs to the desktop user:
// a link that user plants there leads root nowhere the user could not go, and what root
// writes there stays the user's.

#include "qtkit/dircreator.h"
#include "qtkit/durablefile.h"
#include "qtkit/folderownerrights.h"
#include "qtkit/initconfig.h"
#include "qtkit/loggermanager.h"
#include "qtkit/ownerlockfile.h"
#include "qtkit/srvmanifest.h"
#include "support/folderstate.h"
#include "support/logcapture.h"
#include "support/privateetcprocess.h"
#include "support/writeas.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Copies /etc and runs a process; only a broken one takes this long.
constexpr int PrivateEtcWaitMs = 120000;

enum class Action {
    WriteSettings,
    OpenOwnerOnlySettings,
    WriteFile,
    HoldLock,
    MakeFolders,
    StartLog,
    ReplaceQueue,
};

enum class Owner { User, Root };
enum class Group { UsersOwn, Daemon, Root };

// A settings file that holds a secret, as the server link's does.
class OwnerOnlySettings : public qtkit::InitConfig
{
public:
    explicit OwnerOnlySettings(const QString &path)
        : InitConfig(path, false)
    {
        keepOwnerOnly();
    }
};

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool writeFile(const QString &path, const QByteArray &content, mode_t mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(content) == content.size() && file.flush()
           && ::chmod(encoded(path).constData(), mode) == 0;
}

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Owner)
Q_DECLARE_METATYPE(Group)

class TestForeignFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void plantedLinkLeadsRootNowhere_data();
    void plantedLinkLeadsRootNowhere();
    void whatRootMakesThereIsTheUsers_data();
    void whatRootMakesThereIsTheUsers();
    void replacedFileKeepsItsOwnerAndGroup_data();
    void replacedFileKeepsItsOwnerAndGroup();
    void rootsFolderOthersMayChangeIsNoPlaceOfRoots_data();
    void rootsFolderOthersMayChangeIsNoPlaceOfRoots();
    void wayThatCannotBeWalkedKeepsNoRights_data();
    void wayThatCannotBeWalkedKeepsNoRights();
    void folderGivenToAnotherOwnerIsJudgedAnew_data();
    void folderGivenToAnotherOwnerIsJudgedAnew();
    void folderSwappedForALinkAfterAWrite();
    void usersGroupsAreThoseTheDatabaseGivesNow_data();
    void usersGroupsAreThoseTheDatabaseGivesNow();
    void groupOfRootsFolderOnTheWayIsTheDatabasesOfNow_data();
    void groupOfRootsFolderOnTheWayIsTheDatabasesOfNow();

private:
    QString profilePath(const QString &name) const;
    // The folders as the user makes them, below the profile folder.
    void makeUsersFolders(const QString &path);
    // A link of the user's at the name, where the user may have removed what was there.
    void plant(const QString &name, const QString &target);
    // Does in the profile folder, as root, what one of root's programs does there; false
    // when it says it could not.
    bool act(Action action);
    uid_t uidOf(Owner owner) const;
    gid_t gidOf(Group group) const;
    // Writes the file as root's programs do, in a private copy of /etc, once and again after
    // each command: "written" or "refused" for each write, or what went wrong.
    QStringList writesInAPrivateEtc(const QString &file, const QStringList &commands);
    // Whether the account nobody is in the group now.
    bool nobodyIsIn(gid_t group) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    uid_t m_user = 0;
    gid_t m_usersGroup = 0;
    gid_t m_daemonGroup = 0;
    std::unique_ptr<qtkit::OwnerLockFile> m_lock;
};

void TestForeignFolder::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("ventrix"));
}

void TestForeignFolder::init()
{
    if (::geteuid() != 0)
        QSKIP("Acting as root in another account's folder needs root");
    const passwd *nobody = ::getpwnam("nobody");
    const group *daemon = ::getgrnam("daemon");
    if (!nobody || !daemon)
        QSKIP("This computer lacks the account nobody, the folder's owner, or the group daemon");
    m_user = nobody->pw_uid;
    m_usersGroup = nobody->pw_gid;
    m_daemonGroup = daemon->gr_gid;

    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The way to the profile folder is open to every account, as /var/lib is.
    QCOMPARE(::chmod(encoded(m_dir->path()).constData(), 0755), 0);
    // Root's places: a folder no other account may enter, and one every account may read.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("rootonly")));
    QCOMPARE(::chmod(encoded(m_dir->filePath(QStringLiteral("rootonly"))).constData(), 0700), 0);
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("rootonly/secret")), "root's secret\n", 0600));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("shared")));
    QCOMPARE(::chmod(encoded(m_dir->filePath(QStringLiteral("shared"))).constData(), 0755), 0);
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("shared/settings.ini")),
                      "[MAIN]\nlocale=ru_RU\n", 0644));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("services.template")),
                      "{\"services\": [{\"name\": \"kovar.exe\"}]}\n", 0644));
    makeUsersFolders(QStringLiteral("TELVO/.config"));
}

void TestForeignFolder::cleanup()
{
    m_lock.reset();
    LoggerManager::releaseLog();
    m_dir.reset();
}

QString TestForeignFolder::profilePath(const QString &name) const
{
    return m_dir->filePath(QStringLiteral("profile/") + name);
}

void TestForeignFolder::makeUsersFolders(const QString &path)
{
    QString folder = m_dir->filePath(QStringLiteral("profile"));
    for (const QString &name : QStringList {QString()} + path.split(QLatin1Char('/'))) {
        if (!name.isEmpty())
            folder += QLatin1Char('/') + name;
        if (!QFileInfo(folder).isDir())
            QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::chown(encoded(folder).constData(), m_user, m_usersGroup), 0);
        QCOMPARE(::chmod(encoded(folder).constData(), 0700), 0);
    }
}

void TestForeignFolder::plant(const QString &name, const QString &target)
{
    const QString link = profilePath(name);
    makeUsersFolders(QFileInfo(name).path());
    if (QFileInfo(link).isDir())
        QVERIFY(QDir(link).removeRecursively());
    QCOMPARE(::symlink(encoded(m_dir->filePath(target)).constData(), encoded(link).constData()), 0);
    QCOMPARE(::lchown(encoded(link).constData(), m_user, m_usersGroup), 0);
}

bool TestForeignFolder::act(Action action)
{
    const QString config = profilePath(QStringLiteral("TELVO/.config"));
    switch (action) {
    case Action::WriteSettings:
        return qtkit::InitConfig(config + QStringLiteral("/ventrix.conf"), true)
                .setValue(QStringLiteral("PORT"), QStringLiteral("portName"),
                          QStringLiteral("ttyS0"));
    case Action::OpenOwnerOnlySettings: {
        // Opening the file is all: it tells its caller nothing.
        const OwnerOnlySettings settings(config + QStringLiteral("/ventrix.conf"));
        return false;
    }
    case Action::WriteFile:
        return qtkit::DurableFile::write(config + QStringLiteral("/pairs.json"), "{}\n");
    case Action::HoldLock:
        m_lock = std::make_unique<qtkit::OwnerLockFile>(config
                                                        + QStringLiteral("/ventrix.conf.lock"));
        return m_lock->tryLock(5000);
    case Action::MakeFolders:
        return qtkit::DirCreator::checkAndCreate(profilePath(QStringLiteral("TELVO/logs/old")));
    case Action::StartLog:
        return LoggerManager::initLog(profilePath(QStringLiteral("TELVO/logs")), 2, QtWarningMsg);
    case Action::ReplaceQueue:
        return qtkit::SrvManifest::replace(m_dir->filePath(QStringLiteral("services.template")),
                                           config + QStringLiteral("/svcwarden/services.q"));
    }
    return false;
}

uid_t TestForeignFolder::uidOf(Owner owner) const
{
    return owner == Owner::User ? m_user : 0;
}

gid_t TestForeignFolder::gidOf(Group group) const
{
    switch (group) {
    case Group::UsersOwn:
        return m_usersGroup;
    case Group::Daemon:
        return m_daemonGroup;
    case Group::Root:
        return 0;
    }
    return 0;
}

void TestForeignFolder::plantedLinkLeadsRootNowhere_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::addColumn<Action>("action");

    // The link's name in the profile folder, and where it leads below the test's folder.
    QTest::newRow("settings written through a link to a root file")
            << "TELVO/.config/ventrix.conf"
            << "shared/settings.ini" << Action::WriteSettings;
    QTest::newRow("settings written through a dangling link into a root-only folder")
            << "TELVO/.config/ventrix.conf"
            << "rootonly/ventrix.conf" << Action::WriteSettings;
    QTest::newRow("owner-only settings opened through a link to a root file")
            << "TELVO/.config/ventrix.conf"
            << "shared/settings.ini" << Action::OpenOwnerOnlySettings;
    QTest::newRow("settings written in a folder swapped for a link")
            << "TELVO/.config"
            << "rootonly" << Action::WriteSettings;
    QTest::newRow("file written through a link to a root-only file")
            << "TELVO/.config/pairs.json"
            << "rootonly/secret" << Action::WriteFile;
    QTest::newRow("lock taken in a folder swapped for a link") << "TELVO/.config"
                                                               << "rootonly" << Action::HoldLock;
    QTest::newRow("folders made through a link") << "TELVO/logs"
                                                 << "rootonly" << Action::MakeFolders;
    QTest::newRow("log started through a link") << "TELVO/logs"
                                                << "rootonly" << Action::StartLog;
    QTest::newRow("services queue written in a folder swapped for a link")
            << "TELVO/.config/svcwarden"
            << "rootonly" << Action::ReplaceQueue;
}

void TestForeignFolder::plantedLinkLeadsRootNowhere()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(Action, action);
    plant(link, target);
    const QStringList rootsPlaces {m_dir->filePath(QStringLiteral("rootonly")),
                                   m_dir->filePath(QStringLiteral("shared"))};
    const QStringList before = folderState(rootsPlaces.at(0)) + folderState(rootsPlaces.at(1));

    const bool done = act(action);

    QCOMPARE(folderState(rootsPlaces.at(0)) + folderState(rootsPlaces.at(1)), before);
    QVERIFY(QFileInfo(profilePath(link)).isSymLink());
    // The caller hears that it did not happen.
    QVERIFY(!done);
}

void TestForeignFolder::whatRootMakesThereIsTheUsers_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("made");
    QTest::addColumn<bool>("usersFileThere");

    QTest::newRow("settings file")
            << Action::WriteSettings << "TELVO/.config/ventrix.conf" << false;
    QTest::newRow("the user's settings file")
            << Action::WriteSettings << "TELVO/.config/ventrix.conf" << true;
    QTest::newRow("file") << Action::WriteFile << "TELVO/.config/pairs.json" << false;
    QTest::newRow("lock file while it is held")
            << Action::HoldLock << "TELVO/.config/ventrix.conf.lock" << false;
    QTest::newRow("folders") << Action::MakeFolders << "TELVO/logs/old" << false;
    QTest::newRow("log file") << Action::StartLog << "TELVO/logs/ventrix.log" << false;
    QTest::newRow("services queue in a folder of its own")
            << Action::ReplaceQueue << "TELVO/.config/svcwarden/services.q" << false;
    QTest::newRow("the user's services queue")
            << Action::ReplaceQueue << "TELVO/.config/svcwarden/services.q" << true;
}

void TestForeignFolder::whatRootMakesThereIsTheUsers()
{
    QFETCH(Action, action);
    QFETCH(QString, made);
    QFETCH(bool, usersFileThere);
    const QString path = profilePath(made);
    if (usersFileThere) {
        makeUsersFolders(QFileInfo(made).path());
        QCOMPARE(writeAs(m_user, m_usersGroup, path), 0);
    }

    QVERIFY(act(action));

    // Each folder made on the way is the user's too.
    QCOMPARE(
            namesNotOwnedBy(m_dir->filePath(QStringLiteral("profile")), made, m_user, m_usersGroup),
            QStringList());
    // The user's own programs may replace it, or write in it.
    const bool folder = QFileInfo(path).isDir();
    QCOMPARE(writeAs(m_user, m_usersGroup, folder ? path + QStringLiteral("/written") : path), 0);
}

void TestForeignFolder::replacedFileKeepsItsOwnerAndGroup_data()
{
    QTest::addColumn<bool>("usersFolder");
    QTest::addColumn<Owner>("owner");
    QTest::addColumn<Group>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("written");
    QTest::addColumn<Group>("groupAfter");
    QTest::addColumn<int>("modeAfter");

    QTest::newRow("the user's file in the user's folder")
            << true << Owner::User << Group::UsersOwn << 0640 << true << Group::UsersOwn << 0640;
    // What the group could read would go to another group.
    QTest::newRow("the user's file of a group the user is not in")
            << true << Owner::User << Group::Daemon << 0640 << true << Group::UsersOwn << 0600;
    QTest::newRow("the user's file in root's folder")
            << false << Owner::User << Group::Daemon << 0640 << true << Group::Daemon << 0640;
    // Root's programs may not write there what the user may not write.
    QTest::newRow("root's file in the user's folder")
            << true << Owner::Root << Group::Root << 0644 << false << Group::Root << 0644;
}

void TestForeignFolder::replacedFileKeepsItsOwnerAndGroup()
{
    QFETCH(bool, usersFolder);
    QFETCH(Owner, owner);
    QFETCH(Group, group);
    QFETCH(int, mode);
    QFETCH(bool, written);
    QFETCH(Group, groupAfter);
    QFETCH(int, modeAfter);
    const QString folder = usersFolder ? profilePath(QStringLiteral("TELVO/.config"))
                                       : m_dir->filePath(QStringLiteral("shared"));
    const QString file = folder + QStringLiteral("/frportsettings.conf");
    QVERIFY(writeFile(file, "old", mode_t(mode)));
    QCOMPARE(::chown(encoded(file).constData(), uidOf(owner), gidOf(group)), 0);

    QCOMPARE(qtkit::DurableFile::write(file, "new"), written);

    struct stat status = {};
    QCOMPARE(::stat(encoded(file).constData(), &status), 0);
    QFile content(file);
    QVERIFY(content.open(QIODevice::ReadOnly));
    QCOMPARE(content.readAll(), QByteArray(written ? "new" : "old"));
    QCOMPARE(status.st_uid, uidOf(owner));
    QCOMPARE(status.st_gid, gidOf(groupAfter));
    QCOMPARE(int(status.st_mode & 07777), modeAfter);
}

void TestForeignFolder::rootsFolderOthersMayChangeIsNoPlaceOfRoots_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Group>("group");
    QTest::addColumn<bool>("rootsPlace");

    QTest::newRow("root's folder only root may write") << 0755 << Group::Root << true;
    QTest::newRow("root's folder others may write") << 0777 << Group::Root << false;
    QTest::newRow("root's folder others but not its group may write")
            << 0757 << Group::Root << false;
    // As /tmp: nobody but root moves root's entries there.
    QTest::newRow("root's sticky folder others may write") << 01777 << Group::Root << true;
    // Another account's own group, or a group nobody is in: either way not root's alone.
    QTest::newRow("root's folder the group daemon may write") << 0775 << Group::Daemon << false;
}

// Another account that may swap the names in a folder of root's could lead root anywhere
// from there: root works there neither with its own rights nor with anybody else's.
void TestForeignFolder::rootsFolderOthersMayChangeIsNoPlaceOfRoots()
{
    QFETCH(int, mode);
    QFETCH(Group, group);
    QFETCH(bool, rootsPlace);
    const QString folder = m_dir->filePath(QStringLiteral("place"));
    QVERIFY(QDir().mkdir(folder));
    QCOMPARE(::chown(encoded(folder).constData(), 0, gidOf(group)), 0);
    QCOMPARE(::chmod(encoded(folder).constData(), mode_t(mode)), 0);
    const QString file = folder + QStringLiteral("/ventrix.conf");

    {
        const qtkit::FolderOwnerRights rights(file);
        QCOMPARE(rights.isHeld(), rootsPlace);
        QVERIFY2(rootsPlace
                         || rights.errorString().contains(
                                 QStringLiteral("other accounts may write the folder place")),
                 qPrintable(rights.errorString()));
    }
    // The programs it would start there would not run as root either.
    QString error;
    QCOMPARE(qtkit::FolderOwnerRights::ownerAt(file, &error), std::optional<uid_t>());
    QCOMPARE(error.isEmpty(), rootsPlace);

    LogCapture log;
    QCOMPARE(qtkit::InitConfig(file, true)
                     .setValue(QStringLiteral("PORT"), QStringLiteral("portName"),
                               QStringLiteral("ttyS0")),
             rootsPlace);
    QCOMPARE(QFileInfo::exists(file), rootsPlace);
    if (!rootsPlace) {
        QVERIFY2(log.contains(QStringLiteral("NOT WRITTEN: the rights of the owner of %1 cannot "
                                             "be taken: other accounts may write")
                                      .arg(file)),
                 qPrintable(log.messages().join(QLatin1Char('\n'))));
    }
}

void TestForeignFolder::wayThatCannotBeWalkedKeepsNoRights_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("walked");

    QTest::newRow("a loop of root's links") << "loop/ventrix.conf" << false;
    QTest::newRow("a file on the way") << "shared/settings.ini/ventrix.conf" << false;
    // What is not there yet is made where the way ends, which was looked at.
    QTest::newRow("folders not there yet") << "new/deeper/ventrix.conf" << true;
}

// Where root cannot tell whose a place is, it does nothing there, not even as root.
void TestForeignFolder::wayThatCannotBeWalkedKeepsNoRights()
{
    QFETCH(QString, way);
    QFETCH(bool, walked);
    QCOMPARE(::symlink("loop", encoded(m_dir->filePath(QStringLiteral("loop"))).constData()), 0);
    const QString file = m_dir->filePath(way);

    {
        const qtkit::FolderOwnerRights rights(file);
        QCOMPARE(rights.isHeld(), walked);
        QVERIFY2(walked || rights.errorString().contains(QStringLiteral("cannot be walked")),
                 qPrintable(rights.errorString()));
    }
    LogCapture log;
    QCOMPARE(qtkit::InitConfig(file, true)
                     .setValue(QStringLiteral("PORT"), QStringLiteral("portName"),
                               QStringLiteral("ttyS0")),
             walked);
    if (!walked) {
        QVERIFY2(log.contains(QStringLiteral("NOT WRITTEN: the rights of the owner of %1 cannot "
                                             "be taken: the way cannot be walked")
                                      .arg(file)),
                 qPrintable(log.messages().join(QLatin1Char('\n'))));
    }
}

void TestForeignFolder::folderGivenToAnotherOwnerIsJudgedAnew_data()
{
    QTest::addColumn<QString>("handed");
    QTest::addColumn<Owner>("before");
    QTest::addColumn<Owner>("after");
    QTest::addColumn<bool>("written");

    // As "chown -R" gives back what an earlier version left as root's.
    QTest::newRow("root's folder given to the user")
            << "handed" << Owner::Root << Owner::User << true;
    QTest::newRow("the user's folder taken over by root")
            << "handed" << Owner::User << Owner::Root << true;
    // As the accounts script gives .config and not what is in it: the user may now swap the
    // names in the folder above, so root's own folder is no place of root's any more, and
    // the user may not write there.
    QTest::newRow("the folder above root's folder given to the user")
            << "handed/.." << Owner::Root << Owner::User << false;
    QTest::newRow("the folder above root's folder taken over by root")
            << "handed/.." << Owner::User << Owner::Root << true;
}

// Whose a folder is, is judged once and kept while the folders on the way stay as they were:
// a folder that changes hands between two writes, or whose folder above does, gets the
// second file of its new owner.
void TestForeignFolder::folderGivenToAnotherOwnerIsJudgedAnew()
{
    QFETCH(QString, handed);
    QFETCH(Owner, before);
    QFETCH(Owner, after);
    QFETCH(bool, written);
    const QString above = m_dir->filePath(QStringLiteral("above"));
    const QString folder = above + QStringLiteral("/handed");
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(encoded(above).constData(), 0755), 0);
    QCOMPARE(::chmod(encoded(folder).constData(), 0755), 0);
    const QByteArray changed = encoded(QDir::cleanPath(above + QLatin1Char('/') + handed));
    QCOMPARE(::chown(changed.constData(), uidOf(before), gidOf(Group::Root)), 0);
    // Judged as it is now, whether the write is done or not.
    qtkit::DurableFile::write(folder + QStringLiteral("/first.json"), "{}\n");
    QCOMPARE(::chown(changed.constData(), uidOf(after), gidOf(Group::Root)), 0);

    QCOMPARE(qtkit::DurableFile::write(folder + QStringLiteral("/second.json"), "{}\n"), written);

    struct stat second = {};
    const QByteArray secondPath = encoded(folder + QStringLiteral("/second.json"));
    QCOMPARE(::stat(secondPath.constData(), &second) == 0, written);
    QVERIFY(!written || second.st_uid == uidOf(after));
}

// A folder written in once, then put aside by its owner for a link to root's place: the
// next write goes nowhere.
void TestForeignFolder::folderSwappedForALinkAfterAWrite()
{
    QVERIFY(act(Action::WriteFile));
    const QString rootOnly = m_dir->filePath(QStringLiteral("rootonly"));
    const QStringList before = folderState(rootOnly);
    QVERIFY(QDir().rename(profilePath(QStringLiteral("TELVO/.config")),
                          profilePath(QStringLiteral("TELVO/.config.old"))));
    plant(QStringLiteral("TELVO/.config"), QStringLiteral("rootonly"));

    QVERIFY(!act(Action::WriteFile));

    QCOMPARE(folderState(rootOnly), before);
}

void TestForeignFolder::usersGroupsAreThoseTheDatabaseGivesNow_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("writes");

    QTest::newRow("the user given the folder's group")
            << QStringList {QStringLiteral("usermod -aG daemon nobody")}
            << QStringList {QStringLiteral("refused"), QStringLiteral("written")};
    QTest::newRow("the user taken out of the folder's group")
            << QStringList {QStringLiteral("usermod -aG daemon nobody"),
                            QStringLiteral("gpasswd -d nobody daemon")}
            << QStringList {QStringLiteral("refused"), QStringLiteral("written"),
                            QStringLiteral("refused")};
}

// A program of root's that has worked in the user's folders before does so with the groups
// the user has now, as the user's next login would: one the user was given meanwhile lets it
// write, one the user was taken out of no more. The groups change in a private copy of /etc.
void TestForeignFolder::usersGroupsAreThoseTheDatabaseGivesNow()
{
    QFETCH(QStringList, commands);
    QFETCH(QStringList, writes);
    const QString unavailable = PrivateEtcProcess::unavailable();
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(QStringLiteral("The user's groups change only in a private /etc: %1")
                                 .arg(unavailable)));
    if (nobodyIsIn(m_daemonGroup))
        QSKIP("The account nobody is in the group daemon on this computer");
    // The user may write in it only as a member of its group.
    const QString team = profilePath(QStringLiteral("TELVO/.config/team"));
    QVERIFY(QDir().mkdir(team));
    QCOMPARE(::chown(encoded(team).constData(), 0, m_daemonGroup), 0);
    QCOMPARE(::chmod(encoded(team).constData(), 0770), 0);

    QCOMPARE(writesInAPrivateEtc(team + QStringLiteral("/shared.conf"), commands), writes);
}

void TestForeignFolder::groupOfRootsFolderOnTheWayIsTheDatabasesOfNow_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("writes");

    QTest::newRow("another account given the folder's group")
            << QStringList {QStringLiteral("usermod -aG root nobody")}
            << QStringList {QStringLiteral("written"), QStringLiteral("refused")};
    QTest::newRow("another account given the folder's group and taken out again")
            << QStringList {QStringLiteral("usermod -aG root nobody"),
                            QStringLiteral("gpasswd -d nobody root")}
            << QStringList {QStringLiteral("written"), QStringLiteral("refused"),
                            QStringLiteral("written")};
}

// A folder of root's that its group may write is root's place only while that group holds
// nobody but root. Whose the folders below it are, root's programs judge once and keep: an
// account given the group meanwhile, who may now swap the names in it, makes the judgement
// void from the next write on, and so does the account's leaving the group again.
void TestForeignFolder::groupOfRootsFolderOnTheWayIsTheDatabasesOfNow()
{
    QFETCH(QStringList, commands);
    QFETCH(QStringList, writes);
    const QString unavailable = PrivateEtcProcess::unavailable();
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(
                QStringLiteral("The groups change only in a private /etc: %1").arg(unavailable)));
    if (nobodyIsIn(0))
        QSKIP("The account nobody is in the group root on this computer");
    const QString shared = m_dir->filePath(QStringLiteral("shared-by-group"));
    QVERIFY(QDir().mkdir(shared));
    QCOMPARE(::chown(encoded(shared).constData(), 0, 0), 0);
    QCOMPARE(::chmod(encoded(shared).constData(), 0775), 0);
    const QString users = shared + QStringLiteral("/users");
    QVERIFY(QDir().mkdir(users));
    QCOMPARE(::chown(encoded(users).constData(), m_user, m_usersGroup), 0);
    QCOMPARE(::chmod(encoded(users).constData(), 0700), 0);

    QCOMPARE(writesInAPrivateEtc(users + QStringLiteral("/settings.conf"), commands), writes);
}

QStringList TestForeignFolder::writesInAPrivateEtc(const QString &file, const QStringList &commands)
{
    PrivateEtcProcess writer;
    if (!writer.prepare())
        return {QStringLiteral("not started: ") + writer.errorText()};
    writer.start(QStringLiteral(DURABLE_WRITER), QStringList {file} + commands);
    const bool finished = writer.waitForFinished(PrivateEtcWaitMs);
    const QString said = QString::fromLocal8Bit(writer.readAllStandardOutput());
    if (!finished || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0)
        return {QStringLiteral("failed: ") + writer.errorString(), said,
                QString::fromLocal8Bit(writer.readAllStandardError())};
    QStringList done;
    for (const QString &line : said.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        done << line.section(QLatin1Char(':'), 0, 0);
    return done;
}

bool TestForeignFolder::nobodyIsIn(gid_t group) const
{
    int count = 64;
    std::vector<gid_t> groups(size_t(count), 0);
    if (::getgrouplist("nobody", m_usersGroup, groups.data(), &count) < 0)
        return true;
    groups.resize(size_t(count));
    return std::find(groups.cbegin(), groups.cend(), group) != groups.cend();
}

QTEST_GUILESS_MAIN(TestForeignFolder)
#include "tst_foreignfolder.moc"
