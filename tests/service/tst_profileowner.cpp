// kovar run as root keeps its checks, its last receipt and its device tables in the profile
// folder, which belongs to the desktop user: what it keeps there stays the user's, and no
// link of the user's leads it into root's places.

#include "srvapi/checkspool.h"
#include "srvapi/lastreceipt.h"

#include "slipprint/textprinterdocument.h"
#include "support/folderstate.h"
#include "support/logcapture.h"
#include "support/writeas.h"
#include "vorncore/frpasswords.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Keep { ClosedCheck, RefusedCheck, LastReceipt, DeviceTable };

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

Q_DECLARE_METATYPE(Keep)

class TestProfileOwner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void whatKovarKeepsIsTheUsers_data();
    void whatKovarKeepsIsTheUsers();
    void linkOfTheUserLeadsKovarNowhere_data();
    void linkOfTheUserLeadsKovarNowhere();
    void whatRootMayNotOpenStaysAsItIs_data();
    void whatRootMayNotOpenStaysAsItIs();

private:
    QString profilePath(const QString &name) const;
    // Keeps what the row names as kovar does; false when kovar hears that it could not.
    bool keep(Keep what);

    std::unique_ptr<QTemporaryDir> m_dir;
    uid_t m_user = 0;
    gid_t m_usersGroup = 0;
};

void TestProfileOwner::init()
{
    if (::geteuid() != 0)
        QSKIP("kovar as root in another account's folder needs root");
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("This computer has no account nobody to own the profile folder");
    m_user = nobody->pw_uid;
    m_usersGroup = nobody->pw_gid;
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QCOMPARE(::chmod(encoded(m_dir->path()).constData(), 0755), 0);
    const QString rootOnly = m_dir->filePath(QStringLiteral("rootonly"));
    QVERIFY(QDir().mkdir(rootOnly));
    QCOMPARE(::chmod(encoded(rootOnly).constData(), 0700), 0);
    for (const QString &name : {QStringLiteral("profile"), QStringLiteral("profile/TELVO")}) {
        const QString folder = m_dir->filePath(name);
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::chown(encoded(folder).constData(), m_user, m_usersGroup), 0);
        QCOMPARE(::chmod(encoded(folder).constData(), 0700), 0);
    }
    core::ZunderSettingsTable::setTablesPath(profilePath(QStringLiteral("tables")));
}

void TestProfileOwner::cleanup()
{
    core::ZunderSettingsTable::setTablesPath(QString());
    m_dir.reset();
}

QString TestProfileOwner::profilePath(const QString &name) const
{
    return m_dir->filePath(QStringLiteral("profile/TELVO/") + name);
}

bool TestProfileOwner::keep(Keep what)
{
    CheckSpool spool(profilePath(QStringLiteral("checks")));
    CheckSpool::Entry entry;
    entry.sessionId = QStringLiteral("session");
    entry.body = {{QStringLiteral("total"), 100}};
    switch (what) {
    case Keep::ClosedCheck:
        return spool.add(entry);
    case Keep::RefusedCheck:
        return spool.add(entry) && spool.setAside(entry, CheckSpool::Answer());
    case Keep::LastReceipt: {
        frprint::TextPrinterDocument receipt;
        receipt.addBlock(frprint::DocumentBlock());
        // Written once the keeper has gone.
        LastReceipt(profilePath(QStringLiteral("lastreceipt.json"))).keep(receipt);
        return QFileInfo::exists(profilePath(QStringLiteral("lastreceipt.json")));
    }
    case Keep::DeviceTable: {
        core::FrPasswords cashiers;
        return cashiers.setValue(1, core::FrPasswords::Name, QStringLiteral("Анна"))
               && cashiers.save();
    }
    }
    return false;
}

void TestProfileOwner::whatKovarKeepsIsTheUsers_data()
{
    QTest::addColumn<Keep>("what");
    QTest::addColumn<QString>("kept");

    QTest::newRow("closed check") << Keep::ClosedCheck << "checks/pending/check-000000000001.json";
    QTest::newRow("refused check")
            << Keep::RefusedCheck << "checks/refused/check-000000000001.json";
    QTest::newRow("last receipt") << Keep::LastReceipt << "lastreceipt.json";
    QTest::newRow("device table") << Keep::DeviceTable << "tables/passwords.json";
}

void TestProfileOwner::whatKovarKeepsIsTheUsers()
{
    QFETCH(Keep, what);
    QFETCH(QString, kept);

    QVERIFY(keep(what));

    // The folders made on the way are the user's too.
    QCOMPARE(namesNotOwnedBy(profilePath(QStringLiteral(".")), kept, m_user, m_usersGroup),
             QStringList());
    // kovar run as the user, as a queue of the user's runs it, may write it again.
    QCOMPARE(writeAs(m_user, m_usersGroup, profilePath(kept)), 0);
}

void TestProfileOwner::linkOfTheUserLeadsKovarNowhere_data()
{
    QTest::addColumn<Keep>("what");
    QTest::addColumn<QString>("link");

    // The name in the profile that the user has made a link to a folder of root's.
    QTest::newRow("closed check") << Keep::ClosedCheck << "checks";
    QTest::newRow("refused check") << Keep::RefusedCheck << "checks/refused";
    QTest::newRow("last receipt") << Keep::LastReceipt << "lastreceipt.json";
    QTest::newRow("device table") << Keep::DeviceTable << "tables";
}

void TestProfileOwner::linkOfTheUserLeadsKovarNowhere()
{
    QFETCH(Keep, what);
    QFETCH(QString, link);
    const QString rootOnly = m_dir->filePath(QStringLiteral("rootonly"));
    const QString linkPath = profilePath(link);
    if (QFileInfo(link).path() != QLatin1String(".")) {
        const QString folder = QFileInfo(linkPath).path();
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chown(encoded(folder).constData(), m_user, m_usersGroup), 0);
    }
    // A file's link leads to a file root has not made yet.
    const QString target = link.endsWith(QLatin1String(".json"))
                                   ? rootOnly + QLatin1Char('/') + QFileInfo(link).fileName()
                                   : rootOnly;
    QCOMPARE(::symlink(encoded(target).constData(), encoded(linkPath).constData()), 0);
    QCOMPARE(::lchown(encoded(linkPath).constData(), m_user, m_usersGroup), 0);
    const QStringList before = folderState(rootOnly);

    const bool kept = keep(what);

    QCOMPARE(folderState(rootOnly), before);
    QVERIFY(!kept);
}

void TestProfileOwner::whatRootMayNotOpenStaysAsItIs_data()
{
    QTest::addColumn<Keep>("what");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("problem");

    QTest::newRow("closed check") << Keep::ClosedCheck << "checks/pending/check-000000000001.json"
                                  << "cannot be opened; it stays where it is";
    QTest::newRow("device table") << Keep::DeviceTable << "tables/passwords.json"
                                  << "is not saved";
}

// Files that an earlier kovar, running as root, made root's in the user's folder: a sale
// must not go unsent, nor a table lose its content, because root's programs now act
// there with the user's rights.
void TestProfileOwner::whatRootMayNotOpenStaysAsItIs()
{
    QFETCH(Keep, what);
    QFETCH(QString, file);
    QFETCH(QString, problem);
    const QString path = profilePath(file);
    for (QString name = QFileInfo(file).path(); name != QLatin1String(".");
         name = QFileInfo(name).path()) {
        QVERIFY(QDir().mkpath(profilePath(name)));
        QCOMPARE(::chown(encoded(profilePath(name)).constData(), m_user, m_usersGroup), 0);
    }
    QFile root(path);
    QVERIFY(root.open(QIODevice::WriteOnly));
    QVERIFY(root.write("{\"sessionId\": \"abc\", \"body\": {\"total\": 100}}") > 0);
    root.close();
    QCOMPARE(::chmod(encoded(path).constData(), 0600), 0);
    const QStringList before = folderState(profilePath(QStringLiteral(".")));

    LogCapture log;
    if (what == Keep::ClosedCheck)
        QCOMPARE(CheckSpool(profilePath(QStringLiteral("checks"))).load().size(), 0);
    else
        QVERIFY(!keep(what));

    QCOMPARE(folderState(profilePath(QStringLiteral("."))), before);
    QVERIFY2(log.contains(problem), qPrintable(log.messages().join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestProfileOwner)
#include "tst_profileowner.moc"
