// The com0com controller against a scripted setup library (tests/support/fakecom0comsetup.cpp)
// in the test's own "com0com" folder, a variant without InstallDriver in "nodriver/com0com",
// and a folder without any library.

#include "com0comcontroller.h"

#include "support/environmentoverride.h"
#include "support/logcapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Pairs = Com0ComController::Pairs;

// "number:A/B" for each pair, joined by ";".
QString pairsText(const Pairs &pairs)
{
    // The order is the container's own, not the listing's: the row with two-digit numbers lists 10
    // first and still expects 7 first.
    QStringList parts;
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        parts << QStringLiteral("%1:%2/%3").arg(it.key()).arg(it->first, it->second);
    return parts.join(QLatin1Char(';'));
}

// Calls are compared as whole text, so the path needs the separators of the platform, just as the
// controller hands it over.
QString infPath()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()
                                    + QStringLiteral("/com0com/com0com.inf"));
}

// All three texts go into one arg() call, which fills the markers in a single pass, so a percent
// sign in the folder's path is not taken for a marker.
QString installCall(const QString &portA, const QString &portB)
{
    return QStringLiteral("InstallPorts %1 PortName=%2 PortName=%3 1").arg(infPath(), portA, portB);
}

// Both limits are included and a zero byte follows every name: busyNames(1, 2) gives
// "COM1\0COM2\0", ten bytes. Results can therefore be joined with a plain plus.
QByteArray busyNames(int first, int last)
{
    QByteArray names;
    for (int i = first; i <= last; ++i)
        names += "COM" + QByteArray::number(i) + '\0';
    return names;
}

// There is no line break at the end, so rows that add lines begin them with "\n".
const QByteArray OnePair = QByteArrayLiteral("CNCA0:PortName=COM1\nCNCB0:PortName=COM21");

} // namespace

// The controller and the test talk through files in a folder named by COM0COM_SCRIPT_DIR: the test
// writes "listing", "busy" and "fail" before it calls the controller, and afterwards reads "calls"
// to see what reached the library.
class TestCom0ComController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void pairs_data();
    void pairs();
    void busyPorts_data();
    void busyPorts();
    void installPair_data();
    void installPair();
    void removePairs_data();
    void removePairs();
    void withoutInstallDriver_data();
    void withoutInstallDriver();
    void missingLibrary();

private:
    // A missing script file makes its call fail.
    void script(const QString &name, const QByteArray &bytes);
    QStringList calls(const QString &prefix) const;

    std::unique_ptr<QTemporaryDir> m_script;
    EnvironmentOverride m_environment;
};

// Qt Test runs this before every data row, so no script file or logged call passes from one row to
// the next.
void TestCom0ComController::init()
{
    m_script = std::make_unique<QTemporaryDir>();
    QVERIFY(m_script->isValid());
    m_environment.set("COM0COM_SCRIPT_DIR", QFile::encodeName(m_script->path()));
}

// A failed check in here ends only this helper. The calling test runs on, though it is already
// marked as failed.
void TestCom0ComController::script(const QString &name, const QByteArray &bytes)
{
    // The file closes when this object goes out of scope, so the bytes are on disk before the
    // controller is asked for anything.
    QFile file(m_script->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Returns the logged calls that begin with the prefix, in the order they were made. "Install"
// therefore catches both InstallPorts and InstallDriver and shows which came first.
QStringList TestCom0ComController::calls(const QString &prefix) const
{
    QFile file(m_script->filePath(QStringLiteral("calls")));
    // Without a log there were no calls, which is what the rows expecting an empty list need.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList found;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            found << line;
    }
    return found;
}

void TestCom0ComController::pairs_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("pairs");

    QTest::newRow("one pair") << OnePair << "0:COM1/COM21";
    // The same line followed by a line break does make a pair in the next row, so it is the break
    // that decides here.
    QTest::newRow("a single line is no pair") << QByteArrayLiteral("CNCA0:PortName=COM1") << "";
    QTest::newRow("a line and an empty one")
            << QByteArrayLiteral("CNCA0:PortName=COM1\n") << "0:COM1/";
    QTest::newRow("pair 1 without side B") << OnePair + "\nCNCA1:PortName=COM2"
                                           << "0:COM1/COM21;1:COM2/";
    // The numbers are read as decimal, so "07" becomes 7. The two lines belong to different pairs,
    // and each pair is left with one side empty.
    QTest::newRow("two-digit numbers")
            << QByteArrayLiteral("CNCA10:PortName=COM4\nCNCB07:PortName=COM24")
            << "7:/COM24;10:COM4/";
    // The comma stands where A or B would, and the port lands on side B.
    QTest::newRow("a comma fills side B")
            << QByteArrayLiteral("CNC,3:PortName=COM5\n") << "3:/COM5";
    QTest::newRow("any parameter word, anything after")
            << QByteArrayLiteral("CNCA0:RealPortName=COM7 ,EmuBR=yes\n") << "0:COM7/";
    // Every line misses the form in one place: side letter C, no colon, a three-digit number, a
    // leading space, a port that is not COM, and lower case.
    QTest::newRow("lines of other forms are skipped")
            << QByteArrayLiteral("CNCC0:PortName=COM1\nCNCA0 PortName=COM2\nCNCA100:PortName=COM3\n"
                                 " CNCA0:PortName=COM4\nCNCA0:PortName=LPT1\ncncb0:PortName=COM6")
            << "";
    // Only side A of pair 0 is replaced; COM21 from the earlier line stays.
    QTest::newRow("a later line wins") << OnePair + "\nCNCA0:PortName=COM3"
                                       << "0:COM3/COM21";
    // The length of 42 is given because the constructor would otherwise stop at the leading zero
    // byte and add nothing, leaving the row without a second pair to ignore.
    QTest::newRow("the text ends at the first zero byte")
            << OnePair + QByteArray("\0\nCNCA1:PortName=COM2\nCNCB1:PortName=COM22", 42)
            << "0:COM1/COM21";
    QTest::newRow("an empty text") << QByteArray("\0CNCA0:PortName=COM1\n", 21) << "";
    // The text is 2041 bytes: 40 for the pair, a line break and 2000 filler bytes. The pair in
    // front must still be read although nothing ends the text.
    QTest::newRow("a full buffer without a zero byte")
            << OnePair + '\n' + QByteArray(2000, 'x') << "0:COM1/COM21";
}

void TestCom0ComController::pairs()
{
    QFETCH(QByteArray, listing);
    QFETCH(QString, pairs);
    script(QStringLiteral("listing"), listing);
    const Com0ComController controller;
    // A controller without its library also returns no pairs, so rows that expect an empty text
    // would pass for the wrong reason without this check.
    QVERIFY(controller.isLoaded());
    QCOMPARE(pairsText(controller.getPairs()), pairs);
}

void TestCom0ComController::busyPorts_data()
{
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QByteArray>("names");
    QTest::addColumn<QStringList>("ports");

    // The surplus zero bytes at the end must not add empty names to the list.
    QTest::newRow("zero-separated") << true << QByteArray("COM1\0COM3\0\0\0", 12)
                                    << QStringList {QStringLiteral("COM1"), QStringLiteral("COM3")};
    // An empty answer gives a list holding one empty name, while the failed call in the next row
    // gives an empty list. Callers can tell the two apart.
    QTest::newRow("none in use") << true << QByteArray() << QStringList {QString()};
    QTest::newRow("the call fails") << false << QByteArray() << QStringList();
    // Of the 5005 bytes, 4096 are used: five for "COM1" and its zero byte, then 4091 of the filler
    // as one last name.
    QTest::newRow("a full buffer without a zero byte")
            << true << QByteArray("COM1\0", 5) + QByteArray(5000, 'C')
            << QStringList {QStringLiteral("COM1"), QString::fromLatin1(QByteArray(4091, 'C'))};
}

void TestCom0ComController::busyPorts()
{
    QFETCH(bool, succeeds);
    QFETCH(QByteArray, names);
    QFETCH(QStringList, ports);
    // Leaving the file out is what makes ShowBusyNames fail.
    if (succeeds)
        script(QStringLiteral("busy"), names);
    const Com0ComController controller;
    QCOMPARE(controller.getBysyPorts(), ports);
    QCOMPARE(calls(QStringLiteral("ShowBusyNames")),
             QStringList {QStringLiteral("ShowBusyNames COM*")});
}

void TestCom0ComController::installPair_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QByteArray>("busy");
    QTest::addColumn<QByteArray>("fail");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("installs");

    const QString com1 = QStringLiteral("COM1");
    const QString com21 = QStringLiteral("COM21");
    // The expected lists put this after InstallPorts: the ports are made first, then the driver is
    // installed.
    const QString driver = QStringLiteral("InstallDriver ") + infPath();
    const QByteArray none;

    QTest::newRow("nothing in use")
            << none << none << none << true << QStringList {installCall(com1, com21), driver};
    // Side A is searched upwards from COM1 and side B from COM21. With COM1, COM2 and COM21 taken,
    // they settle on COM3 and COM22.
    QTest::newRow("first free names")
            << none << QByteArray("COM1\0COM2\0COM21\0", 16) << none << true
            << QStringList {installCall(QStringLiteral("COM3"), QStringLiteral("COM22")), driver};
    QTest::newRow("sides chosen apart")
            << none << QByteArray("COM21\0", 6) << none << true
            << QStringList {installCall(com1, QStringLiteral("COM22")), driver};
    QTest::newRow("names compare exactly")
            << none << QByteArray("COM1 \0com2\0", 11) << none << true
            << QStringList {installCall(QStringLiteral("COM2"), com21), driver};
    // Fourteen names are tried for side A, COM1 to COM14. When all are taken, nothing is
    // installed, although side B still has free names.
    QTest::newRow("COM1 to COM14 in use")
            << none << busyNames(1, 14) << none << false << QStringList();
    QTest::newRow("COM21 to COM34 in use")
            << none << busyNames(21, 34) << none << false << QStringList();
    // With thirteen names taken on either side, the fourteenth is still found: COM14 and COM34.
    QTest::newRow("last free names")
            << none << busyNames(1, 13) + busyNames(21, 33) << none << true
            << QStringList {installCall(QStringLiteral("COM14"), QStringLiteral("COM34")), driver};
    // An existing pair counts as success, so the result is true without one install call. The next
    // row shows that its number and port names do not matter.
    QTest::newRow("a pair exists") << OnePair << none << none << true << QStringList();
    QTest::newRow("a pair of someone else's numbers exists")
            << QByteArrayLiteral("CNCA5:PortName=COM77\nCNCB5:PortName=COM78") << none << none
            << true << QStringList();
    // A failed query is treated as if no name were in use, and the search takes the first name of
    // each side.
    QTest::newRow("busy names cannot be read")
            << none << none << QByteArrayLiteral("ShowBusyNames") << true
            << QStringList {installCall(com1, com21), driver};
    // The driver is not attempted once the ports have failed.
    QTest::newRow("InstallPorts fails") << none << none << QByteArrayLiteral("InstallPorts")
                                        << false << QStringList {installCall(com1, com21)};
    // The result is false even though InstallPorts has already succeeded.
    QTest::newRow("InstallDriver fails") << none << none << QByteArrayLiteral("InstallDriver")
                                         << false << QStringList {installCall(com1, com21), driver};
}

void TestCom0ComController::installPair()
{
    QFETCH(QByteArray, listing);
    QFETCH(QByteArray, busy);
    QFETCH(QByteArray, fail);
    QFETCH(bool, result);
    QFETCH(QStringList, installs);
    script(QStringLiteral("listing"), listing);
    // The call is made to fail by the absent file, so the row's own text has to be looked at here.
    if (!fail.contains("ShowBusyNames"))
        script(QStringLiteral("busy"), busy);
    script(QStringLiteral("fail"), fail);
    Com0ComController controller;
    QCOMPARE(controller.installPair(), result);
    QCOMPARE(calls(QStringLiteral("Install")), installs);
}

void TestCom0ComController::removePairs_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QByteArray>("fail");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("removes");

    const QByteArray twoPairs = OnePair + "\nCNCA3:PortName=COM2\nCNCB3:PortName=COM22";
    const QString remove0 = QStringLiteral("Remove 0");
    QTest::newRow("no pair") << QByteArray() << QByteArray() << true << QStringList();
    QTest::newRow("every pair in order") << twoPairs << QByteArray() << true
                                         << QStringList {remove0, QStringLiteral("Remove 3")};
    // Pair 3 is not tried after pair 0 has failed, so the list holds a single call.
    QTest::newRow("stops at the first failure")
            << twoPairs << QByteArrayLiteral("Remove 0") << false << QStringList {remove0};
    // One side is enough for a pair to be removed by its number.
    QTest::newRow("a pair with one side")
            << QByteArrayLiteral("CNCB7:PortName=COM27\n") << QByteArray() << true
            << QStringList {QStringLiteral("Remove 7")};
}

void TestCom0ComController::removePairs()
{
    QFETCH(QByteArray, listing);
    QFETCH(QByteArray, fail);
    QFETCH(bool, result);
    QFETCH(QStringList, removes);
    script(QStringLiteral("listing"), listing);
    script(QStringLiteral("fail"), fail);
    Com0ComController controller;
    QCOMPARE(controller.removePairs(), result);
    QCOMPARE(calls(QStringLiteral("Remove")), removes);
}

void TestCom0ComController::withoutInstallDriver_data()
{
    QTest::addColumn<QByteArray>("fail");
    QTest::addColumn<bool>("result");
    QTest::newRow("ports made") << QByteArray() << true;
    QTest::newRow("ports refused") << QByteArrayLiteral("InstallPorts") << false;
}

// InstallDriver is not part of readiness; a library without it still makes pairs.
void TestCom0ComController::withoutInstallDriver()
{
    QFETCH(QByteArray, fail);
    QFETCH(bool, result);
    // No listing is written here, and installPair is still expected to go ahead and make the
    // ports.
    script(QStringLiteral("busy"), QByteArray());
    script(QStringLiteral("fail"), fail);
    const QString programDir = QCoreApplication::applicationDirPath() + QStringLiteral("/nodriver");
    // The argument names the folder that holds "com0com", and the path to the inf file in the
    // expected call follows it.
    Com0ComController controller(programDir);
    QVERIFY(controller.isLoaded());
    QCOMPARE(controller.installPair(), result);
    const QString inf
            = QDir::toNativeSeparators(programDir + QStringLiteral("/com0com/com0com.inf"));
    // Comparing the whole list also proves that no InstallDriver call was logged, while the first
    // row still expects success.
    QCOMPARE(calls(QStringLiteral("Install")),
             QStringList {
                     QStringLiteral("InstallPorts %1 PortName=COM1 PortName=COM21 1").arg(inf)});
}

void TestCom0ComController::missingLibrary()
{
    QTemporaryDir programDir;
    QVERIFY(programDir.isValid());
    // The capture has to exist before the controller, whose construction logs the path it could
    // not load.
    LogCapture log;
    Com0ComController controller(programDir.path());
    QVERIFY(!controller.isLoaded());
    QVERIFY(log.contains(programDir.filePath(QStringLiteral("com0com/setup.dll"))));
    QVERIFY(controller.getPreparedDevices().isEmpty());
    QVERIFY(controller.getBysyPorts().isEmpty());
    QVERIFY(controller.getPairs().isEmpty());
    QVERIFY(!controller.installPair());
    // With no pairs to remove there is nothing to fail, so this is true, while installPair above
    // has to report false.
    QVERIFY(controller.removePairs());
}

QTEST_GUILESS_MAIN(TestCom0ComController)
#include "tst_com0comcontroller.moc"
