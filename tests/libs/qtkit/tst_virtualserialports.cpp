/*
 * Checks how a port name is turned into a path: a name of the right form with a live link in the
 * ports folder gives the path of that link, and other names come back unchanged. The folder is
 * filled once under a temporary profile before the data rows run, and the rows only read it, so
 * their order does not matter.
 */
#include "support/environmentoverride.h"

#include "qtkit/virtualserialports.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using qtkit::VirtualSerialPorts;

class TestVirtualSerialPorts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void folderUnderTheProfile();
    void systemLocation_data();
    void systemLocation();

private:
    QTemporaryDir m_profile;
    // Declared after the directory, so it is destroyed first and the variable no longer points at
    // the profile when that is removed.
    EnvironmentOverride m_environment;
};

void TestVirtualSerialPorts::initTestCase()
{
    QVERIFY(m_profile.isValid());
    // Has to come before folder() is called, because the folder's path is built from this
    // variable.
    m_environment.set("ALLUSERSPROFILE", QFile::encodeName(m_profile.path()));
    const QString folder = VirtualSerialPorts::folder();
    QVERIFY(QDir().mkpath(folder));
    // Two live links, one whose pseudo-terminal is gone, and a link of a name no port has.
    const QString devNull = QStringLiteral("/dev/null");
    QVERIFY(QFile::link(devNull, folder + QStringLiteral("/COM21")));
    QVERIFY(QFile::link(devNull, folder + QStringLiteral("/COM999")));
    QVERIFY(QFile::link(QStringLiteral("/dev/pts/no-such"), folder + QStringLiteral("/COM23")));
    QVERIFY(QFile::link(devNull, folder + QStringLiteral("/COM1000")));
}

void TestVirtualSerialPorts::folderUnderTheProfile()
{
    QCOMPARE(VirtualSerialPorts::folder(), m_profile.path() + QStringLiteral("/TELVO/ports"));
}

void TestVirtualSerialPorts::systemLocation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("link");

    QTest::newRow("a virtual port") << "COM21" << true;
    QTest::newRow("three digits") << "COM999" << true;
    QTest::newRow("no such virtual port") << "COM22" << false;
    QTest::newRow("its pseudo-terminal is gone") << "COM23" << false;
    // The link COM1000 exists and is live, so a lookup that tested for the link alone would fail
    // this row.
    QTest::newRow("four digits") << "COM1000" << false;
    QTest::newRow("lower case") << "com21" << false;
    QTest::newRow("blank around") << " COM21" << false;
    // Joined to the folder this gives ports/../ports/COM21, which reaches a live link; only a
    // check of the name itself turns it down.
    QTest::newRow("a path through the folder") << "../ports/COM21" << false;
    QTest::newRow("a device name") << "ttyUSB0" << false;
    QTest::newRow("an absolute path") << "/dev/ttyS0" << false;
    QTest::newRow("nothing") << "" << false;
}

void TestVirtualSerialPorts::systemLocation()
{
    QFETCH(QString, name);
    QFETCH(bool, link);
    // COM21 is expected to give the folder's path with /COM21 behind it, while COM22 is expected
    // to give just COM22.
    QCOMPARE(VirtualSerialPorts::systemLocation(name),
             link ? VirtualSerialPorts::folder() + QLatin1Char('/') + name : name);
}

QTEST_GUILESS_MAIN(TestVirtualSerialPorts)
#include "tst_virtualserialports.moc"
