/*
 * Checks where the configuration places its files and how the build is described and registered.
 * The path test depends on initTestCase(), which points the profile folder at a temporary
 * directory and sets the application folder before a KovarConfig is built. The build tests use
 * static calls and need no configuration object.
 */
#include "kovarconfig.h"
#include "kovarversion.h"

#include "support/environmentoverride.h"

#include "qtkit/appversionmanager.h"

#include <QTemporaryDir>
#include <QtTest>

class TestKovarConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void filesUnderTheProfileFolder();
    void buildTime_data();
    void buildTime();
    void buildIsRegistered();

private:
    QTemporaryDir m_profile;
    // A member, so that the override lasts for all tests and not just for initTestCase().
    EnvironmentOverride m_environment;
};

void TestKovarConfig::initTestCase()
{
    QVERIFY(m_profile.isValid());
    m_environment.set("ALLUSERSPROFILE", m_profile.path().toUtf8());
    qtkit::InitConfig::setAppWorkDir(QStringLiteral("TELVO"));
}

void TestKovarConfig::filesUnderTheProfileFolder()
{
    const KovarConfig config;
    QCOMPARE(config.filePath(), m_profile.filePath(QStringLiteral("TELVO/.config/kovar.conf")));
    QCOMPARE(config.tablesPath(), m_profile.filePath(QStringLiteral("TELVO/tables")));
}

void TestKovarConfig::buildTime_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("iso");
    // The compiler's date macro pads a one-digit day with a second space, so splitting on single
    // spaces would give an empty field; the ISO form needs 07.
    QTest::newRow("one-digit day") << "Feb  7 2018"
                                   << "16:37:06"
                                   << "2018-02-07T16:37:06";
    QTest::newRow("two-digit day") << "Dec 16 2025"
                                   << "08:05:00"
                                   << "2025-12-16T08:05:00";
}

void TestKovarConfig::buildTime()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, iso);
    QCOMPARE(KovarVersion::isoBuildTime(date, time), iso);
}

void TestKovarConfig::buildIsRegistered()
{
    // Registration has to come first, since the version and the localisations are looked up by
    // name in the manager.
    KovarVersion::registerBuild();
    const qtkit::AppVersion version = qtkit::AppVersionManager::version(QStringLiteral("kovar"));
    QCOMPARE(version.version(), QStringLiteral("0.0.13"));
    QVERIFY(version.buildDt().isValid());
    QVERIFY(qtkit::AppVersionManager::localisations().contains(QStringLiteral("kovar")));
}

QTEST_GUILESS_MAIN(TestKovarConfig)
#include "tst_kovarconfig.moc"
