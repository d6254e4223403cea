// The server link's settings file and the process's current session: where the server
// is, what of the session the file keeps, and who may read it.

#include "tillbase/appsession.h"
#include "tillbase/tillbaseconfig.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using till::AppSession;
using till::TillbaseConfig;

namespace {

// Every access bit of the group and of others. A file counts as private when none of them is set.
constexpr QFileDevice::Permissions OthersAccess = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                  | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                  | QFileDevice::WriteOther | QFileDevice::ExeOther;

AppSession session(const QString &login, const QString &password, const QString &ownSerial)
{
    AppSession made;
    made.setLogin(login);
    made.setPassword(password);
    made.setOwnSerial(ownSerial);
    return made;
}

// Reads the file's raw bytes from disk, past the config class, so that tests see what is really
// stored. A file that cannot be opened gives an empty array.
QByteArray fileText()
{
    QFile file(TillbaseConfig().filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Needs two things: no bit for group or others, and both read and write for the owner. Masking
// matters because Qt may also report separate bits for the current user, so comparing the whole
// value with the two owner bits could fail on a private file.
bool ownerOnly(const QString &path)
{
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    return (permissions & OthersAccess) == 0
           && (permissions & (QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                      == (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Mixes ASCII with a colon, a blank and a Cyrillic letter, characters that a settings file may
// store in escaped form.
const QString Password = QStringLiteral("Pa55:word ё");

} // namespace

// The settings file is fresh for each test, but the current session belongs to the process and
// lasts from one test to the next. The order of the slots therefore matters.
class TestTillbaseConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    // First: the process's session is read from the file once, at its first use.
    void currentSessionStartsFromTheFile();
    void fileUnderTheProfileFolder();
    void serverAddress_data();
    void serverAddress();
    void sessionKeptWithoutPasswordOwnerOnly();
    void readableFileMadeOwnerOnly();
    void currentSessionKeepsThePasswordInMemory();
};

// Deletes the whole folder with its contents once, before the first test. The run therefore needs
// a profile folder of its own.
void TestTillbaseConfig::initTestCase()
{
    QDir(qtkit::FileConfigHelper::allUsersProfile()).removeRecursively();
}

// Qt Test calls this before each test function and again before each data row, so each starts
// without a settings file.
void TestTillbaseConfig::init()
{
    QFile::remove(TillbaseConfig().filePath());
}

void TestTillbaseConfig::currentSessionStartsFromTheFile()
{
    // Has to come before the first currentSession() call in the process; a file written after that
    // call would not be read into the session.
    QVERIFY(TillbaseConfig().setSession(
            session(QStringLiteral("cashier-7"), Password, QStringLiteral("client-42"))));

    const AppSession current = AppSession::currentSession();
    QCOMPARE(current.login(), QStringLiteral("cashier-7"));
    QCOMPARE(current.ownSerial(), QStringLiteral("client-42"));
    // The password was set on the session given to setSession(), yet it is missing here because
    // the file does not hold it.
    QVERIFY(current.password().isEmpty());
}

void TestTillbaseConfig::fileUnderTheProfileFolder()
{
    // The expected path is built from the environment variable itself, so it follows wherever the
    // test run points the profile.
    QCOMPARE(TillbaseConfig().filePath(), qEnvironmentVariable("ALLUSERSPROFILE")
                                                  + QStringLiteral("/TELVO/.config/tillbase.conf"));
}

void TestTillbaseConfig::serverAddress_data()
{
    QTest::addColumn<QVariantMap>("file");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("scheme");

    const QString https = QStringLiteral("https");
    const QString host = QStringLiteral("fs.example.com");
    // Without a usable port the default follows the scheme: 443 for https, 80 for http. An absent
    // scheme means https, and an absent host stays empty.
    QTest::newRow("nothing set") << QVariantMap() << QString() << 443 << https;
    QTest::newRow("all set") << QVariantMap {{QStringLiteral("host"), host},
                                             {QStringLiteral("port"), 8443},
                                             {QStringLiteral("scheme"), https}}
                             << host << 8443 << https;
    // Blanks around host and scheme are cut and the scheme is lower-cased. No port is set, so http
    // brings 80.
    QTest::newRow("blanks and case")
            << QVariantMap {{QStringLiteral("host"), QStringLiteral(" fs.example.com ")},
                            {QStringLiteral("scheme"), QStringLiteral(" HTTP ")}}
            << host << 80 << QStringLiteral("http");
    QTest::newRow("blank scheme") << QVariantMap {{QStringLiteral("scheme"), QStringLiteral("  ")}}
                                  << QString() << 443 << https;
    QTest::newRow("port 0") << QVariantMap {{QStringLiteral("port"), 0}} << QString() << 443
                            << https;
    // 70000 is above 65535 and must lead to the default. Simply narrowed to quint16 it would turn
    // into 4464.
    QTest::newRow("port too large")
            << QVariantMap {{QStringLiteral("port"), 70000}} << QString() << 443 << https;
    // Uses http so that the expected 80 shows the default being picked by scheme even after an
    // unreadable port.
    QTest::newRow("port not a number")
            << QVariantMap {{QStringLiteral("port"), QStringLiteral("https")},
                            {QStringLiteral("scheme"), QStringLiteral("http")}}
            << QString() << 80 << QStringLiteral("http");
}

void TestTillbaseConfig::serverAddress()
{
    QFETCH(QVariantMap, file);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, scheme);

    TillbaseConfig config;
    // Written through the general setValue(), because values such as a text for the port cannot be
    // passed to the typed setters.
    for (auto it = file.cbegin(); it != file.cend(); ++it)
        QVERIFY(config.setValue(QStringLiteral("SERVER"), it.key(), it.value()));

    // Another object reads the file anew, as the configurator does at its start.
    const TillbaseConfig again;
    QCOMPARE(again.serverHost(), host);
    QCOMPARE(int(again.serverPort()), port);
    QCOMPARE(again.serverHttpScheme(), scheme);
}

void TestTillbaseConfig::sessionKeptWithoutPasswordOwnerOnly()
{
    TillbaseConfig config;
    // The texts contain blanks, Cyrillic letters and the signs & and =, and have to come back from
    // the file unchanged.
    QVERIFY(config.setSession(
            session(QStringLiteral("кассир 1"), Password, QStringLiteral("a&b=c d"))));

    const AppSession kept = TillbaseConfig().session();
    QCOMPARE(kept.login(), QStringLiteral("кассир 1"));
    QCOMPARE(kept.ownSerial(), QStringLiteral("a&b=c d"));
    QVERIFY(kept.password().isEmpty());
    // Looks for the ASCII start of the password as well, since the whole text would not be found
    // if its other characters were stored escaped.
    QVERIFY(!fileText().contains("Pa55"));
    QVERIFY(!fileText().contains(Password.toUtf8()));
    QVERIFY(ownerOnly(config.filePath()));

    // Later writes replace the file; it stays owner-only.
    config.setServerHost(QStringLiteral("fs.example.com"));
    config.setServerPort(8443);
    QCOMPARE(TillbaseConfig().serverPort(), quint16(8443));
    QVERIFY(ownerOnly(config.filePath()));
}

void TestTillbaseConfig::readableFileMadeOwnerOnly()
{
    TillbaseConfig config;
    config.setServerHost(QStringLiteral("fs.example.com"));
    // The file must already exist for this, which is why the host is written first. Group and
    // others can now read it, and the next write has to take that away.
    QVERIFY(QFile::setPermissions(config.filePath(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    QVERIFY(config.setSession(
            session(QStringLiteral("cashier-7"), Password, QStringLiteral("client-42"))));

    QVERIFY(ownerOnly(config.filePath()));
    // Storing the session must leave the server settings in the same file as they were.
    QCOMPARE(TillbaseConfig().serverHost(), QStringLiteral("fs.example.com"));
    QCOMPARE(TillbaseConfig().session().login(), QStringLiteral("cashier-7"));
}

void TestTillbaseConfig::currentSessionKeepsThePasswordInMemory()
{
    AppSession changed = AppSession::currentSession();
    changed.setLogin(QStringLiteral("cashier-8"));
    changed.setPassword(Password);
    changed.setOwnSerial(QStringLiteral("client-43"));
    // One call does two things: it replaces the session in memory, password included, and writes
    // login and own serial to the file.
    AppSession::setCurrentSession(changed);

    const AppSession current = AppSession::currentSession();
    QCOMPARE(current.login(), QStringLiteral("cashier-8"));
    QCOMPARE(current.password(), Password);
    QCOMPARE(current.ownSerial(), QStringLiteral("client-43"));

    // What the server link keeps for its next start: the account, not the password.
    const AppSession kept = TillbaseConfig().session();
    QCOMPARE(kept.login(), QStringLiteral("cashier-8"));
    QCOMPARE(kept.ownSerial(), QStringLiteral("client-43"));
    QVERIFY(!fileText().contains(Password.toUtf8()));
    QVERIFY(ownerOnly(TillbaseConfig().filePath()));
}

QTEST_GUILESS_MAIN(TestTillbaseConfig)
#include "tst_config.moc"
