// The virtual port pair panel against a scripted com0com setup library
// (tests/support/fakecom0comsetup.cpp) and the bus: what it shows of the pairs, what its
// buttons ask of the library, and that "hostRs" is written only when it changes and only
// into settings that were read. The library is a link this test makes beside itself, so
// that a case can take it away.

#include "zundersettingsobject.h"

#include "support/environmentoverride.h"
#include "support/pageinput.h"
#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"
#include "support/zunderbusrig.h"
#include "support/zunderwaits.h"

#include "widgets/localservices/com0comsettingswidget.h"
#include "widgets/localservices/drvnetworkwidget.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using ventrixtest::child;
using ventrixtest::press;

namespace {

// The one settings key this panel owns. Cases put it beside foreign keys and compare the whole
// object, so a lost or changed neighbour fails as well.
const QString HostRs = QStringLiteral("hostRs");
// The CNCA line gives the client port and the CNCB line the own port, so this listing is shown as
// "COM1/COM21" and puts "COM21" into "hostRs".
const QByteArray OnePair = QByteArrayLiteral("CNCA0:PortName=COM1\nCNCB0:PortName=COM21");
// Pair 3 stands before pair 0 on purpose: a panel that took the first lines would show COM4/COM24
// instead of COM2/COM22.
const QByteArray TwoPairs = QByteArrayLiteral(
        "CNCA3:PortName=COM4\nCNCB3:PortName=COM24\nCNCA0:PortName=COM2\nCNCB0:PortName=COM22");
// A marker and not a listing: scriptListing writes no file for it, whereas an empty QByteArray
// writes an empty file, which stands for a call that succeeds and finds no pair.
const QByteArray NoListing = QByteArrayLiteral("none");

// The path is built from the running program's folder, so it needs the application object and must
// be called from within the cases, not from a static initialiser.
QString libraryLink()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/com0com/setup.dll");
}

// The path the panel has to hand to the library: the expected InstallPorts and InstallDriver calls
// both contain it.
QString infPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/com0com/com0com.inf");
}

// What the other pages keep in the object; the panel must leave it as it is.
QVariantMap otherSettings()
{
    return {{QStringLiteral("remoteCashier"), QStringLiteral("cashier-7")},
            {QStringLiteral("remoteCashierPsw"), QStringLiteral("secret")},
            {QStringLiteral("fsSettings"),
             QVariantMap {{QStringLiteral("globalIP"), QStringLiteral("fs.example.com")}}}};
}

// An invalid QVariant leaves the key out, while a valid one holding an empty string puts the key
// in with empty text. The rows rely on that difference to tell a removed "hostRs" from a blank
// one.
QVariantMap settingsWith(const QVariant &hostRs)
{
    QVariantMap settings = otherSettings();
    if (hostRs.isValid())
        settings.insert(HostRs, hostRs);
    return settings;
}

// "client/own", and whether the port fields are enabled.
QString portsShown(const Com0ComSettingsWidget &panel)
{
    auto *client = child<QLineEdit>(panel, "leClientPort");
    auto *own = child<QLineEdit>(panel, "leOwnPort");
    // Both fields and both labels have to agree. If just some of them are enabled, neither flag is
    // true and the text ends in " mixed", which no row expects.
    const bool enabled = client->isEnabled() && own->isEnabled()
                         && child<QLabel>(panel, "lClientPort")->isEnabled()
                         && child<QLabel>(panel, "lOwnPort")->isEnabled();
    const bool disabled = !client->isEnabled() && !own->isEnabled()
                          && !child<QLabel>(panel, "lClientPort")->isEnabled()
                          && !child<QLabel>(panel, "lOwnPort")->isEnabled();
    const QString state = enabled    ? QString()
                          : disabled ? QStringLiteral(" disabled")
                                     : QStringLiteral(" mixed");
    return client->text() + QLatin1Char('/') + own->text() + state;
}

} // namespace

// The cases share one bus, while each gets its own script folder. A case scripts the library,
// stores the settings, builds a panel and then compares fields, stored object and recorded calls;
// the panel reads during construction, so the scripting has to come first.
class TestCom0ComPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    // First: a library once loaded stays in the process for good.
    void withoutLibraryThePanelIsDisabled();
    void panelFollowsThePairs_data();
    void panelFollowsThePairs();
    void buttons_data();
    void buttons();
    void unreadSettingsAreNeverWritten();
    void driverTabHoldsThePanel();

private:
    // The listing the library gives; NoListing: the call fails.
    void scriptListing(const QByteArray &listing);
    void script(const QString &name, const QByteArray &bytes);
    QStringList calls() const;

    // Started once and kept for the whole class, so stored settings outlive a case; every case
    // therefore puts its own before it builds a panel.
    ZunderBusRig m_bus;
    std::unique_ptr<QTemporaryDir> m_script;
    EnvironmentOverride m_environment;
};

// If the bus does not start, the failed check here makes QTest skip the cases instead of letting
// each one run into its waits.
void TestCom0ComPage::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

// QTest runs this before every data row too, so each row starts with an empty call record and no
// listing.
void TestCom0ComPage::init()
{
    ventrixtest::prompts().clear();
    // Assigning the new folder destroys the old QTemporaryDir, which deletes its files: "calls",
    // "busy" and "fail" of the row before cannot leak into this one.
    m_script = std::make_unique<QTemporaryDir>();
    QVERIFY(m_script->isValid());
    m_environment.set("COM0COM_SCRIPT_DIR", QFile::encodeName(m_script->path()));
    // isSymLink also recognises a link whose target is gone, and a link left by an aborted run.
    // Making a second link over either would fail. It also brings the link back after the case
    // that removes it.
    if (!QFileInfo(libraryLink()).isSymLink()) {
        QVERIFY(QDir().mkpath(QFileInfo(libraryLink()).absolutePath()));
        QVERIFY(QFile::link(QStringLiteral(FAKE_COM0COM_SETUP), libraryLink()));
    }
}

// Removes the link itself; the library it points to stays.
void TestCom0ComPage::cleanupTestCase()
{
    QFile::remove(libraryLink());
}

void TestCom0ComPage::scriptListing(const QByteArray &listing)
{
    if (listing != NoListing)
        script(QStringLiteral("listing"), listing);
}

void TestCom0ComPage::script(const QString &name, const QByteArray &bytes)
{
    QFile file(m_script->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// One line per library call in the order they were made. A missing file gives an empty list, so
// "nothing was called" needs no special handling in the cases.
QStringList TestCom0ComPage::calls() const
{
    QFile file(m_script->filePath(QStringLiteral("calls")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The columns are the listing, "hostRs" before, the text of portsShown and "hostRs" after. Equal
// values before and after also mean that the object must not be written at all.
void TestCom0ComPage::panelFollowsThePairs_data()
{
    QTest::addColumn<QByteArray>("listing");
    // Invalid: the object has no "hostRs".
    QTest::addColumn<QVariant>("hostRsBefore");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVariant>("hostRsAfter");

    const QVariant none;
    const QVariant com21(QStringLiteral("COM21"));
    QTest::newRow("no pair: the key goes")
            << QByteArray() << QVariant(QStringLiteral("COM3")) << "/ disabled" << none;
    QTest::newRow("no pair and no key") << QByteArray() << none << "/ disabled" << none;
    QTest::newRow("listing fails: no pair")
            << NoListing << QVariant(QStringLiteral("COM3")) << "/ disabled" << none;
    // Without its line end this side A alone counts as no pair, so the "hostRs" stored before is
    // removed. The row "lowest pair without side B" has the same line with a line end.
    QTest::newRow("a single line is no pair")
            << QByteArrayLiteral("CNCA0:PortName=COM1") << com21 << "/ disabled" << none;
    QTest::newRow("one pair") << OnePair << QVariant(QStringLiteral("COM3")) << "COM1/COM21"
                              << com21;
    QTest::newRow("one pair, the key already right") << OnePair << com21 << "COM1/COM21" << com21;
    QTest::newRow("one pair, no key before") << OnePair << none << "COM1/COM21" << com21;
    QTest::newRow("pairs 0 and 3: the lowest counts")
            << TwoPairs << none << "COM2/COM22" << QVariant(QStringLiteral("COM22"));
    // Here the client port is shown and the own port is blank. "hostRs" stays in the object as
    // empty text, unlike the rows without a pair, where the key goes.
    QTest::newRow("lowest pair without side B") << QByteArrayLiteral("CNCA0:PortName=COM1\n")
                                                << com21 << "COM1/" << QVariant(QString());
    QTest::newRow("a key that is not text") << OnePair << QVariant(21) << "COM1/COM21" << com21;
}

// No button is pressed: building the panel is enough to list the pairs, fill the fields and bring
// "hostRs" into line.
void TestCom0ComPage::panelFollowsThePairs()
{
    QFETCH(QByteArray, listing);
    QFETCH(QVariant, hostRsBefore);
    QFETCH(QString, shown);
    QFETCH(QVariant, hostRsAfter);
    scriptListing(listing);
    QVERIFY(zundersettings::put(settingsWith(hostRsBefore)));
    // A write gives the stored object a new uid, so comparing uids reveals even a write that left
    // the content the same.
    const QString before = zundersettings::stored().uid();

    Com0ComSettingsWidget panel;
    // The panel as a whole stays enabled without a pair, since the library is there; the port
    // fields alone are disabled then.
    QVERIFY(panel.isEnabled());
    QCOMPARE(portsShown(panel), shown);
    const bus::RelaydObject after = zundersettings::stored();
    QCOMPARE(after.content(), settingsWith(hostRsAfter));
    // Written only when "hostRs" changed.
    QCOMPARE(after.uid() == before, hostRsBefore == hostRsAfter);
    QCOMPARE(ventrixtest::prompts().count(), 0);
}

void TestCom0ComPage::buttons_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QByteArray>("busy");
    QTest::addColumn<QByteArray>("fail");
    QTest::addColumn<QByteArray>("button");
    // The library's calls from the press on.
    QTest::addColumn<QStringList>("libraryCalls");

    // The expected strings have the form of the script's call record: the function's name, then
    // its arguments separated by spaces.
    const QString list = QStringLiteral("ListPreparedDevices");
    const QString busyNames = QStringLiteral("ShowBusyNames COM*");
    const QString driver = QStringLiteral("InstallDriver ") + infPath();
    // The three-argument arg() replaces all markers in one pass, so a percent sign in the path of
    // the inf file cannot be taken for a marker.
    const auto install = [](const char *portA, const char *portB) {
        return QStringLiteral("InstallPorts %1 PortName=%2 PortName=%3 1")
                .arg(infPath(), QLatin1String(portA), QLatin1String(portB));
    };
    const QByteArray none;

    QTest::newRow("create on the first free names")
            << none << none << none << QByteArray("pbInstall")
            << QStringList {list, busyNames, install("COM1", "COM21"), driver, list};
    // The names are separated by null bytes, so the length has to be given: 5 + 5 + 6 = 16 bytes.
    // COM1 and COM2 are taken, which moves the client port to COM3; COM21 is taken, which moves
    // the own port to COM22.
    QTest::newRow("create around ports in use")
            << none << QByteArray("COM1\0COM2\0COM21\0", 16) << none << QByteArray("pbInstall")
            << QStringList {list, busyNames, install("COM3", "COM22"), driver, list};
    // The first listing finds a pair, so nothing is installed; the second listing is the refresh
    // after every press.
    QTest::newRow("create while a pair exists")
            << OnePair << none << none << QByteArray("pbInstall") << QStringList {list, list};
    // After the refusal InstallDriver is left out, but the refresh still follows.
    QTest::newRow("create refused by the library")
            << none << none << QByteArray("InstallPorts") << QByteArray("pbInstall")
            << QStringList {list, busyNames, install("COM1", "COM21"), list};
    // Pairs are removed in rising order, 0 before 3, although the listing names pair 3 first.
    QTest::newRow("remove every pair")
            << TwoPairs << none << none << QByteArray("pnRemove")
            << QStringList {list, QStringLiteral("Remove 0"), QStringLiteral("Remove 3"), list};
    QTest::newRow("remove without a pair")
            << none << none << none << QByteArray("pnRemove") << QStringList {list, list};
    // Pair 3 is not tried once the removal of pair 0 is refused; the panel goes straight to the
    // refresh.
    QTest::newRow("remove stops at a refusal")
            << TwoPairs << none << QByteArray("Remove 0") << QByteArray("pnRemove")
            << QStringList {list, QStringLiteral("Remove 0"), list};
}

void TestCom0ComPage::buttons()
{
    QFETCH(QByteArray, listing);
    QFETCH(QByteArray, busy);
    QFETCH(QByteArray, fail);
    QFETCH(QByteArray, button);
    QFETCH(QStringList, libraryCalls);
    scriptListing(listing);
    script(QStringLiteral("busy"), busy);
    script(QStringLiteral("fail"), fail);
    QVERIFY(zundersettings::put(otherSettings()));
    Com0ComSettingsWidget panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QString shownBefore = portsShown(panel);
    // Building the panel has called the library already. Those calls are counted here and cut off
    // below, so the expected list starts with the press.
    const int callsBefore = calls().size();

    press(panel, button.constData());
    QCOMPARE(calls().mid(callsBefore), libraryCalls);
    // The library above changes nothing, so the refresh shows what was there.
    QCOMPARE(portsShown(panel), shownBefore);
    QVERIFY(panel.isEnabled());
    QCOMPARE(ventrixtest::prompts().count(), 0);
}

// QTest runs the slots in the order of their declaration, which puts this case before any that
// loads the library. init has just made the link, so the removal must succeed.
void TestCom0ComPage::withoutLibraryThePanelIsDisabled()
{
    QVERIFY(QFile::remove(libraryLink()));
    // A listing is scripted although no library can read it: the blank port field and the empty
    // call record then prove that the panel did not get at it another way.
    scriptListing(OnePair);
    QVERIFY(zundersettings::put(settingsWith(QStringLiteral("COM3"))));
    const bus::RelaydObject before = zundersettings::stored();

    Com0ComSettingsWidget panel;
    QVERIFY(!panel.isEnabled());
    QVERIFY(!child<QPushButton>(panel, "pbInstall")->isEnabled());
    QVERIFY(!child<QPushButton>(panel, "pnRemove")->isEnabled());
    QCOMPARE(child<QLineEdit>(panel, "leOwnPort")->text(), QString());
    QVERIFY(calls().isEmpty());
    // Nothing is known of the pairs: "hostRs" stays as it was.
    QCOMPARE(zundersettings::stored().uid(), before.uid());
}

void TestCom0ComPage::unreadSettingsAreNeverWritten()
{
    scriptListing(OnePair);
    QVERIFY(zundersettings::put(settingsWith(QStringLiteral("COM3"))));

    // A broker that hangs answers no read; a write would reach it once it is back.
    m_bus.broker.pause();
    // Declared outside the block so that the panel outlives the shortened waits and is used again
    // after the broker resumes.
    std::unique_ptr<Com0ComSettingsWidget> built;
    {
        const ZunderWaits silence(ZunderWaits::SilenceMs, ZunderWaits::CommandsAndObjects);
        built = std::make_unique<Com0ComSettingsWidget>();
    }
    m_bus.broker.resume();
    Com0ComSettingsWidget &panel = *built;
    // The ports come from the library, not from the bus, so they are shown although the settings
    // could not be read.
    QCOMPARE(portsShown(panel), QStringLiteral("COM1/COM21"));

    // The next refresh reads through the panel's own connection, after anything it sent
    // before, and puts "hostRs" into the whole object.
    QTRY_VERIFY_WITH_TIMEOUT(
            (press(panel, "pbInstall"),
             zundersettings::storedContent().value(HostRs) == QVariant(QStringLiteral("COM21"))),
            30000);
    // The repeated presses install nothing, since a pair is listed. A write made without a read
    // would have lost the other pages' keys, and this comparison of the whole object would show
    // it.
    QCOMPARE(zundersettings::storedContent(), settingsWith(QStringLiteral("COM21")));
}

// Checks the embedding: one panel, placed directly in its container without margins. Building the
// tab already stores "COM21" in "hostRs", with no button pressed.
void TestCom0ComPage::driverTabHoldsThePanel()
{
    scriptListing(OnePair);
    QVERIFY(zundersettings::put(otherSettings()));
    DrvNetworkWidget tab;
    const auto *container = child<QWidget>(tab, "wCom0ComContainer");
    const auto panels = container->findChildren<Com0ComSettingsWidget *>();
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels.first()->parentWidget(), container);
    QCOMPARE(container->layout()->contentsMargins(), QMargins());
    QCOMPARE(portsShown(*panels.first()), QStringLiteral("COM1/COM21"));
    QCOMPARE(zundersettings::storedContent(), settingsWith(QStringLiteral("COM21")));
}

VENTRIX_TEST_MAIN(TestCom0ComPage)
#include "tst_com0compage.moc"
