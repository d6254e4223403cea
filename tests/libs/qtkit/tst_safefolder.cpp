// Whether a folder is safe for an account: who owns it, who may write it, and who is in the
// group that may.

#include "qtkit/filedescriptor.h"
#include "qtkit/safefolder.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using qtkit::SafeFolder;
using Members = std::vector<uid_t>;

// Made-up ids: the rule goes by ids alone, and no account of the computer is needed.
constexpr uid_t AccountUid = 4201;
// Neither the account nor root, so a folder or group with this id is foreign. The expected texts
// in rule_data() spell these ids out as uid 4202 and gid 4203, so a changed number must be changed
// there too.
constexpr uid_t OtherUid = 4202;
constexpr gid_t GroupGid = 4203;

// Whom the made-up status names as the folder's owner; uidOf() turns it into an id.
enum class Owner { Account, Root, Other };

// Who the folder's group holds; LookUpFails when the user database cannot tell.
enum class InGroup {
    Account,
    Root,
    AccountAndRoot,
    AccountAndAnother,
    AnotherOnly,
    Nobody,
    LookUpFails,
};

uid_t uidOf(Owner owner)
{
    switch (owner) {
    case Owner::Account:
        return AccountUid;
    case Owner::Root:
        return 0;
    case Owner::Other:
        return OtherUid;
    }
    return OtherUid;
}

// Stands in for the user database. Every call is counted in lookUps, which must outlive the
// returned function, so that a test can tell whether the rule asked at all.
SafeFolder::GroupMembers membersOf(InGroup inGroup, int *lookUps)
{
    return [inGroup, lookUps](gid_t gid, QString *error) -> std::optional<Members> {
        ++*lookUps;
        // Any group but the folder's own fails the look-up, so a rule that asks for a wrong gid
        // cannot pass by getting a fitting list.
        if (gid != GroupGid) {
            *error = QStringLiteral("asked for the wrong group");
            return std::nullopt;
        }
        switch (inGroup) {
        case InGroup::Account:
            return Members {AccountUid};
        case InGroup::Root:
            return Members {0};
        case InGroup::AccountAndRoot:
            return Members {0, AccountUid};
        case InGroup::AccountAndAnother:
            return Members {AccountUid, OtherUid};
        case InGroup::AnotherOnly:
            return Members {OtherUid};
        case InGroup::Nobody:
            // An empty list is an answer, unlike the nullopt of a failed look-up; the rule gives a
            // different reason for each.
            return Members {};
        case InGroup::LookUpFails:
            break;
        }
        *error = QStringLiteral("the directory service does not answer");
        return std::nullopt;
    };
}

// An access list that lets a named account write, in the kernel's form: the header, then
// the entries sorted by tag (owner, named user, owning group, mask, others).
QByteArray accessListLettingWrite(uid_t named)
{
    // 2 + 2 + 4 bytes leave no padding between the fields, so the array can be copied into the
    // list as it lies in memory.
    struct Entry
    {
        uint16_t tag;
        uint16_t perm;
        uint32_t id;
    };
    constexpr uint32_t Version = 2;
    // The id of entries that name nobody; here only the named user's entry has a real one.
    constexpr uint32_t NoId = uint32_t(-1);
    // The owning group may only read and enter (5), while the named user and the mask have write
    // as well (7). The mode then shows 7 for the owner, 7 for the mask and 5 for others, which is
    // 0775, although the group itself cannot write.
    const Entry entries[] = {{0x01, 7, NoId},
                             {0x02, 7, uint32_t(named)},
                             {0x04, 5, NoId},
                             {0x10, 7, NoId},
                             {0x20, 5, NoId}};
    // The 4 bytes of the version come first, then five entries of 8 bytes, 44 in all.
    QByteArray list(reinterpret_cast<const char *>(&Version), sizeof Version);
    list.append(reinterpret_cast<const char *>(entries), sizeof entries);
    return list;
}

} // namespace

// Test columns travel as QVariant, which needs both enums declared as metatypes.
Q_DECLARE_METATYPE(Owner)
Q_DECLARE_METATYPE(InGroup)

class TestSafeFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rule_data();
    void rule();
    void accessListBehindTheGroupsBits_data();
    void accessListBehindTheGroupsBits();
};

// Each row gives the owner, mode and group of a made-up folder and the verdict. The text in the
// last column need only be a part of the reason, so some rows give the whole sentence and others
// just its telling piece.
void TestSafeFolder::rule_data()
{
    QTest::addColumn<Owner>("owner");
    QTest::addColumn<int>("mode");
    QTest::addColumn<InGroup>("inGroup");
    QTest::addColumn<bool>("safe");
    // In the reason when it is not.
    QTest::addColumn<QString>("why");

    // The file type and the permission bits do not overlap, so adding them is the same as joining
    // them: 0040000 + 0775 is 0040775.
    const int folder = S_IFDIR;
    // The group holds another account, but 0755 gives it no write bit, so its members do not
    // matter.
    QTest::newRow("own, only the owner writes")
            << Owner::Account << folder + 0755 << InGroup::AccountAndAnother << true << QString();
    QTest::newRow("root's, only root writes")
            << Owner::Root << folder + 0755 << InGroup::AccountAndAnother << true << QString();
    // Mode 0700 shuts everyone else out, yet the owner could change that at will, so ownership
    // alone decides.
    QTest::newRow("another account's")
            << Owner::Other << folder + 0700 << InGroup::Account << false
            << "the folder /f belongs to uid 4202, who is neither uid 4201 nor root";
    QTest::newRow("own, others may write")
            << Owner::Account << folder + 0777 << InGroup::Account << false
            << "other accounts may write the folder /f (mode 0777)";
    // 0757 sets the write bit of others without the group's, so the refusal must come without any
    // look-up.
    QTest::newRow("own, others but not its group may write")
            << Owner::Account << folder + 0757 << InGroup::Account << false
            << "other accounts may write the folder /f (mode 0757)";
    QTest::newRow("root's, others may write")
            << Owner::Root << folder + 0777 << InGroup::Root << false
            << "other accounts may write the folder /f (mode 0777)";
    QTest::newRow("own, sticky, others may write")
            << Owner::Account << folder + 01777 << InGroup::Nobody << true << QString();
    // The look-up would fail here, so the row passes only if the sticky bit settles the matter
    // whatever the group holds.
    QTest::newRow("root's, sticky, others may write (as /tmp)")
            << Owner::Root << folder + 01777 << InGroup::LookUpFails << true << QString();
    // The sticky bit does not help here: the folder's owner may still remove or rename entries in
    // it.
    QTest::newRow("another account's, sticky")
            << Owner::Other << folder + 01777 << InGroup::Account << false << "belongs to uid 4202";
    // Sticky keeps entries in their places only in a folder.
    QTest::newRow("sticky file others may write")
            << Owner::Account << S_IFREG + 01777 << InGroup::Account << false
            << "other accounts may write the folder /f (mode 1777)";

    QTest::newRow("own, its group of the owner alone may write")
            << Owner::Account << folder + 0775 << InGroup::Account << true << QString();
    QTest::newRow("own, its group of the owner and root may write")
            << Owner::Account << folder + 0770 << InGroup::AccountAndRoot << true << QString();
    QTest::newRow("root's, its group of root alone may write")
            << Owner::Root << folder + 0775 << InGroup::Root << true << QString();
    QTest::newRow("root's, its group of the account alone may write")
            << Owner::Root << folder + 0775 << InGroup::Account << true << QString();
    QTest::newRow("own, its group may write, which holds another account too")
            << Owner::Account << folder + 0775 << InGroup::AccountAndAnother << false
            << "other accounts may write the folder /f (mode 0775): its group gid 4203 holds "
               "uid 4202";
    // The account need not be in the group for the refusal: the one foreign member, 4202, is
    // enough.
    QTest::newRow("own, its group may write, which is another account's")
            << Owner::Account << folder + 0775 << InGroup::AnotherOnly << false
            << "its group gid 4203 holds uid 4202";
    QTest::newRow("root's, its group may write, which is another account's")
            << Owner::Root << folder + 0775 << InGroup::AnotherOnly << false
            << "its group gid 4203 holds uid 4202";
    // An empty group is refused, not taken as a group that lets nobody write.
    QTest::newRow("own, its group may write, which nobody is in")
            << Owner::Account << folder + 0775 << InGroup::Nobody << false
            << "nobody is in its group gid 4203";
    // Not knowing the members counts as unsafe, and the look-up's own error ends the reason.
    QTest::newRow("own, its group may write, whose members cannot be looked up")
            << Owner::Account << folder + 0770 << InGroup::LookUpFails << false
            << "the folder /f may be written by its group gid 4203 (mode 0770), whose members "
               "cannot be looked up: the directory service does not answer";
    QTest::newRow("another account's, its group of the account alone may write")
            << Owner::Other << folder + 0775 << InGroup::Account << false << "belongs to uid 4202";
}

// Only the descriptor is real. The owner, group and mode come from a filled-in status, so foreign
// and root's folders can be tried without being root.
void TestSafeFolder::rule()
{
    QFETCH(Owner, owner);
    QFETCH(int, mode);
    QFETCH(InGroup, inGroup);
    QFETCH(bool, safe);
    QFETCH(QString, why);

    // A real folder without an access list, for the rule to look for one.
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const qtkit::FileDescriptor opened(
            ::open(QFile::encodeName(dir.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    QVERIFY(opened.isOpen());
    struct stat status = {};
    status.st_uid = uidOf(owner);
    status.st_gid = GroupGid;
    status.st_mode = mode_t(mode);

    // Declared before the rule, whose look-up function keeps a pointer to it.
    int lookUps = 0;
    const SafeFolder rule(AccountUid, membersOf(inGroup, &lookUps));
    QString told;
    QCOMPARE(rule.check(opened.fd(), QByteArray(), status, QStringLiteral("the folder /f"), &told),
             safe);
    // A safe folder must leave the reason empty. On failure the text that was given is shown.
    QVERIFY2(safe ? told.isEmpty() : told.contains(why), qPrintable(told));
    // The user database is asked only about a group that may write.
    if (!(mode & S_IWGRP))
        QCOMPARE(lookUps, 0);
}

void TestSafeFolder::accessListBehindTheGroupsBits_data()
{
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("byName");
    QTest::addColumn<bool>("safe");

    QTest::newRow("no access list") << false << false << true;
    QTest::newRow("no access list, by its name") << false << true << true;
    QTest::newRow("access list") << true << false << false;
    QTest::newRow("access list, by its name") << true << true << false;
}

// The group's bits of a folder with an access list are the list's mask: a named account the
// list lets write makes them show a group that may write, private as the group may be.
void TestSafeFolder::accessListBehindTheGroupsBits()
{
    QFETCH(bool, listed);
    QFETCH(bool, byName);
    QFETCH(bool, safe);

    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.filePath(QStringLiteral("folder")));
    // The umask may take bits from this mode, but either branch below sets the final bits.
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    if (listed) {
        // Any id but the account's own will do; the kernel stores the number and needs no such
        // account.
        const QByteArray list = accessListLettingWrite(::geteuid() + 1);
        if (::setxattr(folder.constData(), "system.posix_acl_access", list.constData(),
                       size_t(list.size()), 0)
            != 0) {
            if (errno == ENOTSUP)
                QSKIP("The temporary folder's file system has no access lists");
            QFAIL(qPrintable(QStringLiteral("setxattr: %1").arg(qt_error_string(errno))));
        }
    } else {
        // Unlike mkdir, chmod is not subject to the umask, so the mode is exactly 0775.
        QCOMPARE(::chmod(folder.constData(), 0775), 0);
    }
    struct stat status = {};
    QCOMPARE(::stat(folder.constData(), &status), 0);
    // With or without a list the mode must read the same. Only then does a different verdict show
    // that the list itself was found.
    QCOMPARE(int(status.st_mode & 0777), 0775);

    // By name, the descriptor is the parent's and check() is given the entry "folder"; otherwise
    // the descriptor is the folder's and the name stays empty. Both ways must find the list.
    const qtkit::FileDescriptor opened(
            ::open(byName ? QFile::encodeName(dir.path()).constData() : folder.constData(),
                   O_PATH | O_DIRECTORY | O_CLOEXEC));
    QVERIFY(opened.isOpen());
    // The folder's own group holds the account alone.
    const SafeFolder rule(::geteuid(), [](gid_t, QString *) {
        return std::optional<Members>(Members {::geteuid()});
    });
    QString told;
    QCOMPARE(rule.check(opened.fd(), byName ? QByteArray("folder") : QByteArray(), status,
                        QStringLiteral("the folder"), &told),
             safe);
    QVERIFY2(safe ? told.isEmpty() : told.contains(QLatin1String("it has an access list")),
             qPrintable(told));
}

// Runs without a display. The include after it brings in the meta-object code of a class declared
// in a source file.
QTEST_GUILESS_MAIN(TestSafeFolder)
#include "tst_safefolder.moc"
