// The pages that read and write the register's network and modem cells, driven through the
// real command controller against the scripted register: which cells go out with which
// bytes, how answers land in the widgets, and how the phases end.

#include "pagetesthelpers.h"
#include "support/logcapture.h"
#include "support/markingtranslator.h"
#include "support/scriptedregistercontroller.h"
#include "support/shorttimings.h"
#include "support/ventrixtestroot.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "ui/waitmessagewidget.h"
#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"
#include "widgets/service/gsmmodemsettingswidget.h"
#include "widgets/service/serviceethernetsettingswidget.h"
#include "widgets/service/servicemodemsettingswidget.h"
#include "widgets/service/staticaddresssettingswidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextCodec>
#include <QtTest>

using namespace pagetest;

namespace {

using Hex = QList<QByteArray>;

// Encodes text the way the pages are expected to store it in the register's text cells. Both
// directions use it: to script an answer such as "интернет", and to build the bytes a written name
// must have.
QByteArray cp866(const QString &text)
{
    return QTextCodec::codecForName("CP866")->fromUnicode(text);
}

// Turns hexadecimal digits into raw bytes, so "c0a80001" gives the four bytes of 192.168.0.1. For
// a port cell the digits themselves are the number: "3333" gives the bytes 33 33, read as packed
// decimal 3333.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A successful read: "U", 0 and the cell's bytes.
QByteArray cell(const QByteArray &value)
{
    // The zero is appended as a single character. Inside a string literal it would end the text,
    // and the answer would lose its result code.
    return QByteArray(1, 'U') + '\0' + value;
}

// An answer that carries a result code and no cell bytes. Code 0 means success, so the write tests
// use refused(0) as the answer to an accepted write.
QByteArray refused(quint8 code)
{
    return ScriptedRegisterController::resultAnswer(code);
}

// The parameters of every command of the code the register received, in hexadecimal.
Hex paramsOf(quint8 code)
{
    // The list keeps the order in which the register received the commands, and the tests compare
    // it whole, so a changed order fails just as a changed value does. The digits come out in
    // lower case, which is why expected values are written as "ffffff00".
    Hex params;
    for (const ScriptedRegisterController::Command &command : reg().commands()) {
        if (command.code == code)
            params << command.params.toHex();
    }
    return params;
}

// The register is in the programming mode when asked, and still when the page asks for the
// select mode, which it then reaches by leaving the programming mode.
void registerEntersProgrammingThenSelect()
{
    // The one-time answers are used up before the standing one. The first 0x04 lets the page write
    // without a mode change, the second makes it send ExitMode after the writes, and the standing
    // 0x00 then confirms that the select mode is reached. Call this before save(), since the page
    // asks for the state first.
    reg().answerOnce(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x04));
    reg().answerOnce(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x04));
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x00));
}

// Table 2 row 1, and table 17, as the page sends them: table, 00, row, field, value.
QByteArray networkCell(quint8 field, const char *valueHex = "")
{
    // The value is given in hexadecimal digits and simply appended: networkCell(88, "c0a8000a")
    // gives "02000158c0a8000a". A read has no value, so the default leaves only the address. The
    // field number is not padded, so it must be at least 16 to take two digits; the fields used
    // here run from 87 to 111.
    return "020001" + QByteArray::number(field, 16) + valueHex;
}

QByteArray wirelessCell(quint8 row, const QByteArray &valueHex = QByteArray())
{
    // The row is padded to two digits and the field is fixed at 01. For example, wirelessCell(2,
    // "00") gives "1100020100": table 11, 00, row 02, field 01, value 00.
    return "1100" + QByteArray::number(row, 16).rightJustified(2, '0') + "01" + valueHex;
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the slot of the
// same name. The main window and the register link live for the whole run, while init() and
// cleanup() surround each test row. Every test builds its own page, so widget state does not pass
// from one to another.
class TestDeviceTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void staticAddressFormKeepsTextsAndRetranslates();
    void gsmFormKeepsTextsAndMasksThePassword();

    void networkPageStartsOnDynamicEthernet();
    void interfaceChoosesTheCellsRead_data();
    void interfaceChoosesTheCellsRead();
    void ethernetCellsShownAsRead_data();
    void ethernetCellsShownAsRead();
    void gsmCellsShownAsRead();
    void readRefusedOnErrorChannelIsAskedAgain();
    void interfaceSwitchShowsTheMatchingForm();
    void writeSets_data();
    void writeSets();
    void addressThatDoesNotParseIsRefusedBeforeWriting_data();
    void addressThatDoesNotParseIsRefusedBeforeWriting();
    void refusedWritesAreNamedAndNotApplied_data();
    void refusedWritesAreNamedAndNotApplied();
    void waitBoxesFollowTheSteps();
    void failedModeChangeReadsNothing();
    void stopOfAllCommandsCancelsARunningPhase_data();
    void stopOfAllCommandsCancelsARunningPhase();

    void modemCellsShownAsRead_data();
    void modemCellsShownAsRead();
    void modemSaveWritesModemAsInterface();
    void modemSaveNamesTheRowsNotWritten_data();
    void modemSaveNamesTheRowsNotWritten();
    void modemSaveEndsSilentlyInTheProgrammingMode();

private:
    // The text of the wait box shown now; empty when none is.
    QString shownWaitBox() const;
    void reloadNetworkPage(ServiceEthernetSettingsWidget &page, int reads);

    // Owned here, while the application root is only given the raw pointer. shownWaitBox() looks
    // for the wait boxes among this window's children.
    std::unique_ptr<MainWindow> m_window;
};

void TestDeviceTables::initTestCase()
{
    // These two timings are set once for the whole run, before the link is opened. init() sets
    // only phaseEndMs again, because one test changes it.
    ventrixtest::setTiming(&VentrixTimings::stateRereadMs, QuickRereadMs);
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, NoRestartMs);
    m_window = std::make_unique<MainWindow>(nullptr);
    ventrixtest::root().setMainWindow(m_window.get());
    // If the link does not open, this check fails in initTestCase() and Qt Test runs none of the
    // tests.
    QVERIFY(reg().connectLink());
}

void TestDeviceTables::cleanupTestCase()
{
    // The order matters: the register is stopped first, then the root lets go of the window, and
    // only then is the window destroyed. Otherwise the root would still point at a deleted window.
    reg().stop();
    ventrixtest::root().setMainWindow(nullptr);
    m_window.reset();
}

void TestDeviceTables::init()
{
    // The stop test replaces this timing with a much longer wait, so it is set again before every
    // test and every data row.
    ventrixtest::setTiming(&VentrixTimings::phaseEndMs, ventrixtest::shortTimings().phaseEndMs);
    QVERIFY(startClean());
}

void TestDeviceTables::cleanup()
{
    // Qt Test calls cleanup() even when a check has ended the test early. A wait box left open by
    // a failed test would otherwise be found by shownWaitBox() in the next one.
    ventrixtest::root().closeWaitWidget();
}

QString TestDeviceTables::shownWaitBox() const
{
    // Boxes that exist but are hidden are passed over, so a box that was closed and not yet
    // deleted does not count as shown.
    for (const WaitMessageWidget *box : m_window->findChildren<WaitMessageWidget *>()) {
        if (box->isVisible())
            return box->text();
    }
    return QString();
}

// Reads with the register in the programming mode, until the page has taken every answer.
void TestDeviceTables::reloadNetworkPage(ServiceEthernetSettingsWidget &page, int reads)
{
    // With 0x04 as the standing state the page needs no mode change and goes straight to its
    // reads. Reaching the number of reads only shows that the commands arrived, so drained() must
    // follow before a test looks at the widgets. The one-time cell answers have to be queued
    // before this call.
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x04));
    page.reload();
    QTRY_COMPARE_WITH_TIMEOUT(paramsOf(FrCommand::ReadTableCell).size(), reads, LongWaitMs);
    QVERIFY(drained());
}

void TestDeviceTables::staticAddressFormKeepsTextsAndRetranslates()
{
    StaticAddressSettingsWidget form;
    auto *ip = child<QLineEdit>(form, "leIp");
    for (const char *name : {"leIp", "leGateway", "leMask", "leMac"})
        QCOMPARE(child<QLineEdit>(form, name)->placeholderText(), QStringLiteral("не настроено"));
    form.setIp(QStringLiteral("10.0.0.2"));
    form.setGateway(QStringLiteral("10.0.0.1"));
    form.setMask(QStringLiteral("255.0.0.0"));
    // The MAC is given with its first octet as "0", not "00", the same form the network page shows
    // after a read. The form keeps the text as it is.
    form.setMac(QStringLiteral("0:1a:2b:3c:4d:5e"));
    QCOMPARE(form.ip(), QStringLiteral("10.0.0.2"));
    QCOMPARE(form.gateway(), QStringLiteral("10.0.0.1"));
    QCOMPARE(form.mask(), QStringLiteral("255.0.0.0"));
    QCOMPARE(child<QLineEdit>(form, "leMac")->text(), QStringLiteral("0:1a:2b:3c:4d:5e"));
    // A null string has to clear the field rather than leave the old address in it.
    form.setIp(QString());
    QVERIFY(ip->text().isEmpty());

    const auto *box = child<QGroupBox>(form, "gbStaticAdressBox");
    QCOMPARE(box->title(), QStringLiteral("Static address settings"));
    // The translator puts "#" before the texts of the named context, so a text that appears
    // without the mark after the language change was not translated again.
    MarkingTranslator translator("StaticAddressSettingsWidget");
    QCoreApplication::installTranslator(&translator);
    // Installing a translator only posts the language change to the widgets. It is delivered here
    // at once, since no event loop runs between these lines.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(box->title(), QStringLiteral("#Static address settings"));
    QCOMPARE(child<QLabel>(form, "label_14")->text(), QStringLiteral("#Шлюз"));
    QCOMPARE(ip->placeholderText(), QStringLiteral("#не настроено"));
    // The texts the page gave stay.
    QCOMPARE(form.gateway(), QStringLiteral("10.0.0.1"));
    // Removing the translator posts a second language change, which also has to be delivered by
    // hand before the title can return to its source text.
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(box->title(), QStringLiteral("Static address settings"));
}

void TestDeviceTables::gsmFormKeepsTextsAndMasksThePassword()
{
    GsmModemSettingsWidget form;
    QCOMPARE(child<QLineEdit>(form, "leAon")->placeholderText(),
             QStringLiteral("Например: internet"));
    // The echo mode hides the password on the screen only; password() below still returns the
    // plain text, Cyrillic letters included.
    QCOMPARE(child<QLineEdit>(form, "lePwd")->echoMode(), QLineEdit::Password);
    form.setApn(QStringLiteral("internet.mts.ru"));
    form.setUserName(QStringLiteral("mts"));
    form.setPassword(QStringLiteral("секрет"));
    QCOMPARE(form.apn(), QStringLiteral("internet.mts.ru"));
    QCOMPARE(form.userName(), QStringLiteral("mts"));
    QCOMPARE(form.password(), QStringLiteral("секрет"));
    form.setUserName(QString());
    QCOMPARE(form.userName(), QString());
}

void TestDeviceTables::networkPageStartsOnDynamicEthernet()
{
    ServiceEthernetSettingsWidget page;
    // Each interface has a shown text and separate item data, and the two differ for the second
    // item: "modem" is shown, "gsm" is the data. The data is what the page compares with the
    // register's cell and writes to it.
    const auto *interfaces = child<QComboBox>(page, "cbInterface");
    const auto *types = child<QComboBox>(page, "cbEthernetIPType");
    QCOMPARE(interfaces->count(), 2);
    QCOMPARE(interfaces->itemText(0), QStringLiteral("eth0"));
    QCOMPARE(interfaces->itemData(0).toString(), QStringLiteral("eth0"));
    QCOMPARE(interfaces->itemText(1), QStringLiteral("modem"));
    QCOMPARE(interfaces->itemData(1).toString(), QStringLiteral("gsm"));
    QCOMPARE(interfaces->currentIndex(), 0);
    QCOMPARE(types->itemText(0), QStringLiteral("Динамический"));
    QCOMPARE(types->itemText(1), QStringLiteral("Статический"));
    QCOMPARE(types->currentIndex(), 0);
    QVERIFY(types->isEnabled());
    QCOMPARE(child<QSpinBox>(page, "sbPort")->maximum(), 65535);
    // The page itself is never shown, so isVisible() would be false for every child. isHidden()
    // tells whether the box was hidden on its own account.
    QVERIFY(child<QWidget>(page, "wgEthernetStaticAdressBox")->isHidden());
    QVERIFY(child<QWidget>(page, "wgtModemSettings")->isHidden());
    // Building the page sends nothing to the register; commands start with reload() or save().
    QVERIFY(reg().codes().isEmpty());
}

void TestDeviceTables::interfaceChoosesTheCellsRead_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<Hex>("reads");

    // Seven reads for Ethernet: interface, IP, mask, gateway, address type, MAC and port. The
    // interface cell comes first because its answer decides which cells follow.
    const Hex ethernet {networkCell(111), networkCell(88), networkCell(89), networkCell(90),
                        networkCell(107), networkCell(87), networkCell(91)};
    // For the modem the three rows of table 17 replace the address cells, and the port is still
    // read last, which makes five reads.
    const Hex gsm {networkCell(111), wirelessCell(1), wirelessCell(2), wirelessCell(3),
                   networkCell(91)};
    QTest::newRow("eth0") << cell("eth0") << QStringLiteral("eth0") << ethernet;
    QTest::newRow("gsm") << cell("gsm") << QStringLiteral("modem") << gsm;
    // The cell holds the text shown for the second item, but its data is "gsm". The page finds no
    // match and falls back to eth0. The rows below do the same with a value that is nearly right,
    // empty or refused.
    QTest::newRow("the item text is no item data")
            << cell("modem") << QStringLiteral("eth0") << ethernet;
    QTest::newRow("capitals") << cell("GSM") << QStringLiteral("eth0") << ethernet;
    // The length of 4 takes in the literal's closing zero, so the cell holds 67 73 6d 00. The
    // comparison is exact and the extra byte is enough to miss.
    QTest::newRow("trailing zero byte")
            << cell(QByteArray("gsm", 4)) << QStringLiteral("eth0") << ethernet;
    QTest::newRow("empty") << cell(QByteArray()) << QStringLiteral("eth0") << ethernet;
    QTest::newRow("refused") << refused(0x02) << QStringLiteral("eth0") << ethernet;
}

void TestDeviceTables::interfaceChoosesTheCellsRead()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    QFETCH(Hex, reads);
    ServiceEthernetSettingsWidget page;
    // The modem is chosen beforehand, so a row that expects eth0 proves that the page changed the
    // selection and did not merely leave it alone.
    chooseItem(child<QComboBox>(page, "cbInterface"), 1);
    reg().answerOnce(FrCommand::ReadTableCell, answer);

    reloadNetworkPage(page, reads.size());
    QCOMPARE(paramsOf(FrCommand::ReadTableCell), reads);
    QCOMPARE(child<QComboBox>(page, "cbInterface")->currentText(), shown);
    // Nothing but the mode change and the reads; the register stays in the programming mode.
    QVERIFY(paramsOf(FrCommand::WriteTableCell).isEmpty());
    QVERIFY(!reg().codes().contains(FrCommand::ExitMode));
    QCOMPARE(prompts().count(), 0);
    // The box is closed when the read phase ends, which may be later than the last answer, so this
    // is waited for and not checked once.
    QTRY_VERIFY_WITH_TIMEOUT(shownWaitBox().isEmpty(), LongWaitMs);
}

void TestDeviceTables::ethernetCellsShownAsRead_data()
{
    QTest::addColumn<QByteArray>("ip");
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<QByteArray>("gateway");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QByteArray>("port");
    // The addresses stand in the order IP, mask, gateway, as they are read. The write test lists
    // them as IP, gateway, mask.
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("typeShown");
    QTest::addColumn<QString>("macShown");
    QTest::addColumn<int>("portShown");

    // Before the read: "Статический", MAC "kept", port 1234.
    QTest::newRow("static address")
            << cell(hex("c0a80001")) << cell(hex("ffffff00")) << cell(hex("c0a800fe"))
            << cell(hex("00")) << cell(hex("001a2b3c4d5e")) << cell(hex("3333"))
            << QStringList {QStringLiteral("192.168.0.1"), QStringLiteral("255.255.255.0"),
                            QStringLiteral("192.168.0.254")}
            << QStringLiteral("Статический") << QStringLiteral("0:1a:2b:3c:4d:5e") << 3333;
    QTest::newRow("dynamic, no addresses, largest port")
            << cell(hex("00000000")) << cell(hex("00ffffff")) << cell(hex("00000001"))
            << cell(hex("01")) << cell(hex("0a0b0c0001ff")) << cell(hex("065535"))
            << QStringList {QStringLiteral(""), QStringLiteral(""), QStringLiteral("")}
            << QStringLiteral("Динамический") << QStringLiteral("a:b:c:0:1:ff") << 65535;
    // An address needs four bytes: three or one give an empty field, while of five the first four
    // are used, so ffffff0001 shows 255.255.255.0. A MAC of five bytes leaves the old text. The
    // port may be shorter than two bytes: 80 alone is port 80.
    QTest::newRow("short and long answers")
            << cell(hex("c0a800")) << cell(hex("ffffff0001")) << cell(hex("0a")) << cell(hex("02"))
            << cell(hex("0a0b0c0d0e")) << cell(hex("80"))
            << QStringList {QStringLiteral(""), QStringLiteral("255.255.255.0"), QStringLiteral("")}
            << QStringLiteral("Статический") << QStringLiteral("kept") << 80;
    // A refused read empties the address fields but leaves the type, the MAC and the port as they
    // were.
    QTest::newRow("refused reads")
            << refused(0x02) << refused(0x02) << refused(0x02) << refused(0x02) << refused(0x02)
            << refused(0x02)
            << QStringList {QStringLiteral(""), QStringLiteral(""), QStringLiteral("")}
            << QStringLiteral("Статический") << QStringLiteral("kept") << 1234;
    // A MAC of seven bytes is not cut to six, unlike a long address; the old text stays. In the
    // port byte 3a the second half is no decimal digit, so the port stays 1234 and the cell is
    // logged.
    QTest::newRow("empty cells and a port that is no packed decimal")
            << cell(QByteArray()) << cell(hex("0a000001")) << cell(QByteArray())
            << cell(QByteArray()) << cell(hex("0a0b0c0d0e0f10")) << cell(hex("3a"))
            << QStringList {QStringLiteral(""), QStringLiteral("10.0.0.1"), QStringLiteral("")}
            << QStringLiteral("Статический") << QStringLiteral("kept") << 1234;
    // The digits 099999 are valid packed decimal but give 99999, more than a port can be. The
    // value is dropped and not lowered to 65535, so 1234 stays.
    QTest::newRow("port beyond 65535")
            << cell(hex("0a000001")) << cell(hex("ff000000")) << cell(hex("0a0000fe"))
            << cell(hex("01")) << cell(hex("000000000001")) << cell(hex("099999"))
            << QStringList {QStringLiteral("10.0.0.1"), QStringLiteral("255.0.0.0"),
                            QStringLiteral("10.0.0.254")}
            << QStringLiteral("Динамический") << QStringLiteral("0:0:0:0:0:1") << 1234;
}

void TestDeviceTables::ethernetCellsShownAsRead()
{
    QFETCH(QByteArray, ip);
    QFETCH(QByteArray, mask);
    QFETCH(QByteArray, gateway);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, mac);
    QFETCH(QByteArray, port);
    QFETCH(QStringList, addresses);
    QFETCH(QString, typeShown);
    QFETCH(QString, macShown);
    QFETCH(int, portShown);
    ServiceEthernetSettingsWidget page;
    // The widgets start with values that differ from what the cells hold, so the result shows
    // whether a field was set, cleared or left alone. "kept" is no MAC and cannot come from a
    // cell.
    chooseItem(child<QComboBox>(page, "cbEthernetIPType"), 1);
    typeInto(child<QLineEdit>(page, "leMac"), QStringLiteral("kept"));
    typeInto(child<QSpinBox>(page, "sbPort"), QStringLiteral("1234"));
    for (const char *name : {"leIp", "leMask", "leGateway"})
        typeInto(child<QLineEdit>(page, name), QStringLiteral("1.1.1.1"));
    // In the order the page reads: interface, IP, mask, gateway, type, MAC, port.
    for (const QByteArray &answer : {cell("eth0"), ip, mask, gateway, type, mac, port})
        reg().answerOnce(FrCommand::ReadTableCell, answer);
    // The capture has to exist before the reload, or the message about the port would be missed.
    // It is expected in two rows, for 3a and for 099999; a refused read also leaves 1234 but is
    // not logged as a bad port.
    LogCapture log;

    reloadNetworkPage(page, 7);
    // The extra parentheses are needed because the preprocessor would take the commas inside the
    // braces as separators between macro arguments.
    QCOMPARE((QStringList {child<QLineEdit>(page, "leIp")->text(),
                           child<QLineEdit>(page, "leMask")->text(),
                           child<QLineEdit>(page, "leGateway")->text()}),
             addresses);
    QCOMPARE(child<QComboBox>(page, "cbEthernetIPType")->currentText(), typeShown);
    QCOMPARE(child<QLineEdit>(page, "leMac")->text(), macShown);
    QCOMPARE(child<QSpinBox>(page, "sbPort")->value(), portShown);
    // A port cell that holds no port is logged, not shown.
    QCOMPARE(log.contains(QStringLiteral("PORT_CELL_NOT_A_PORT")),
             portShown == 1234 && port != refused(0x02));
    for (const char *name : {"leIp", "leMask", "leGateway"})
        QCOMPARE(child<QLineEdit>(page, name)->placeholderText(), QStringLiteral("не настроено"));
}

void TestDeviceTables::gsmCellsShownAsRead()
{
    ServiceEthernetSettingsWidget page;
    // The answers follow the order of the reads: interface, access point, user, password, port.
    // The empty cell gives an empty password, and the port bytes 00 80 read as the digits 0080, so
    // 80 is shown.
    for (const QByteArray &answer : {cell("gsm"), cell(cp866(QStringLiteral("интернет"))),
                                     cell("mts"), cell(QByteArray()), cell(hex("0080"))})
        reg().answerOnce(FrCommand::ReadTableCell, answer);

    reloadNetworkPage(page, 5);
    QCOMPARE(child<QLineEdit>(page, "leAon")->text(), QStringLiteral("интернет"));
    QCOMPARE(child<QLineEdit>(page, "leUsername")->text(), QStringLiteral("mts"));
    QCOMPARE(child<QLineEdit>(page, "lePwd")->text(), QString());
    QCOMPARE(child<QSpinBox>(page, "sbPort")->value(), 80);
    QVERIFY(!child<QWidget>(page, "wgtModemSettings")->isHidden());
    // With the modem as interface the address type has no use, so the page locks its list.
    QVERIFY(!child<QComboBox>(page, "cbEthernetIPType")->isEnabled());
}

void TestDeviceTables::readRefusedOnErrorChannelIsAskedAgain()
{
    ServiceEthernetSettingsWidget page;
    // The queue is matched to the reads by position. The first answer is the interface, the second
    // read, the IP, is refused, the next five serve mask, gateway, type, MAC and port, and the
    // eighth answer waits for the repeated IP read.
    reg().answerOnce(FrCommand::ReadTableCell, cell("eth0"));
    reg().refuseOnce(FrCommand::ReadTableCell, 0x02);
    for (int i = 0; i < 5; ++i)
        reg().answerOnce(FrCommand::ReadTableCell, cell(hex("00")));
    reg().answerOnce(FrCommand::ReadTableCell, cell(hex("c0a80001")));
    LogCapture log;

    reloadNetworkPage(page, 7);
    QVERIFY(child<QLineEdit>(page, "leIp")->text().isEmpty());
    // When the read phase ends, the IP cell is asked for again, and only it.
    QTRY_COMPARE_WITH_TIMEOUT(paramsOf(FrCommand::ReadTableCell).size(), 8, LongWaitMs);
    QCOMPARE(paramsOf(FrCommand::ReadTableCell).last(), networkCell(88));
    QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(page, "leIp")->text(), QStringLiteral("192.168.0.1"),
                              LongWaitMs);
    QVERIFY(log.contains(QStringLiteral("NOT_RECEIVED_OFD_PARAMS")));
    QCOMPARE(prompts().count(), 0);
}

void TestDeviceTables::interfaceSwitchShowsTheMatchingForm()
{
    ServiceEthernetSettingsWidget page;
    auto *interfaces = child<QComboBox>(page, "cbInterface");
    auto *types = child<QComboBox>(page, "cbEthernetIPType");
    const QWidget *staticBox = child<QWidget>(page, "wgEthernetStaticAdressBox");
    const QWidget *gsmBox = child<QWidget>(page, "wgtModemSettings");

    // The address type alone opens the static form while eth0 is chosen.
    chooseItem(types, 1);
    QVERIFY(!staticBox->isHidden());
    QVERIFY(gsmBox->isHidden());

    // Choosing the modem does more than swap the forms: it also sets the type back to dynamic and
    // locks it.
    chooseItem(interfaces, 1);
    QVERIFY(staticBox->isHidden());
    QVERIFY(!gsmBox->isHidden());
    QCOMPARE(types->currentText(), QStringLiteral("Динамический"));
    QVERIFY(!types->isEnabled());

    // Going back to eth0 unlocks the type but does not restore the static choice made before, so
    // the static form stays hidden until it is chosen again.
    chooseItem(interfaces, 0);
    QVERIFY(types->isEnabled());
    QVERIFY(gsmBox->isHidden());
    QVERIFY(staticBox->isHidden());
    chooseItem(types, 1);
    QVERIFY(!staticBox->isHidden());
}

void TestDeviceTables::writeSets_data()
{
    // Both numbers are list positions: interface 0 is eth0 and 1 the modem, type 0 is dynamic and
    // 1 static. The type in the modem rows has no effect.
    QTest::addColumn<int>("interface");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("gsm");
    QTest::addColumn<Hex>("writes");

    // Despite the names, these lists hold real values. They are typed into the form the row does
    // not use, so a page that wrote them would send cells missing from the expected list.
    const QStringList noGsm {QStringLiteral("internet"), QStringLiteral("user"),
                             QStringLiteral("pwd")};
    const QStringList noAddresses {QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.1"),
                                   QStringLiteral("255.0.0.0")};
    // The bytes 65746830 are "eth0" in ASCII. The interface goes first, then the port, then the
    // type, where 01 stands for dynamic. No address cell follows.
    QTest::newRow("eth0, dynamic")
            << 0 << 0 << noAddresses << 3333 << noGsm
            << Hex {networkCell(111, "65746830"), networkCell(91, "3333"), networkCell(107, "01")};
    // Static is type 00 and adds three cells. They are written as 88, 90, 89, that is IP, gateway,
    // mask, while a read takes them as 88, 89, 90.
    QTest::newRow("eth0, static: IP, gateway, mask")
            << 0 << 1
            << QStringList {QStringLiteral("192.168.0.10"), QStringLiteral("192.168.0.1"),
                            QStringLiteral("255.255.255.0")}
            << 3333 << noGsm << Hex {networkCell(111, "65746830"), networkCell(91, "3333"),
                                     networkCell(107, "00"),       networkCell(88, "c0a8000a"),
                                     networkCell(90, "c0a80001"),  networkCell(89, "ffffff00")};
    QTest::newRow("empty addresses and spaces around one")
            << 0 << 1
            << QStringList {QStringLiteral(""), QStringLiteral(" 10.1.2.3 "), QStringLiteral("")}
            << 3333 << noGsm << Hex {networkCell(111, "65746830"), networkCell(91, "3333"),
                                     networkCell(107, "00"),       networkCell(88, "00000000"),
                                     networkCell(90, "0a010203"),  networkCell(89, "00000000")};
    // The bytes 67736d are "gsm", the item data and not the shown "modem". The Cyrillic user and
    // password must arrive in CP866.
    QTest::newRow("modem") << 1 << 0 << noAddresses << 3333
                           << QStringList {QStringLiteral("internet"), QStringLiteral("Иван"),
                                           QStringLiteral("пароль")}
                           << Hex {networkCell(111, "67736d"), networkCell(91, "3333"),
                                   wirelessCell(1, cp866(QStringLiteral("internet")).toHex()),
                                   wirelessCell(2, cp866(QStringLiteral("Иван")).toHex()),
                                   wirelessCell(3, cp866(QStringLiteral("пароль")).toHex())};
    // An empty access point goes without value bytes, an empty user or password as one 00.
    QTest::newRow("modem, empty values")
            << 1 << 0 << noAddresses << 3333
            << QStringList {QStringLiteral(""), QStringLiteral(""), QStringLiteral("")}
            << Hex {networkCell(111, "67736d"), networkCell(91, "3333"), wirelessCell(1),
                    wirelessCell(2, "00"), wirelessCell(3, "00")};
    // The port takes as many packed bytes as its digits need.
    QTest::newRow("five-digit port") << 0 << 0 << noAddresses << 65535 << noGsm
                                     << Hex {networkCell(111, "65746830"),
                                             networkCell(91, "065535"), networkCell(107, "01")};
    // The single byte 80 carries both digits, with no zero byte put before it.
    QTest::newRow("two-digit port")
            << 0 << 0 << noAddresses << 80 << noGsm
            << Hex {networkCell(111, "65746830"), networkCell(91, "80"), networkCell(107, "01")};
}

void TestDeviceTables::writeSets()
{
    QFETCH(int, interface);
    QFETCH(int, type);
    QFETCH(QStringList, addresses);
    QFETCH(int, port);
    QFETCH(QStringList, gsm);
    QFETCH(Hex, writes);
    ServiceEthernetSettingsWidget page;
    auto *interfaces = child<QComboBox>(page, "cbInterface");
    auto *types = child<QComboBox>(page, "cbEthernetIPType");
    // Each form filled while it shows, then the row's choice: what the other form holds
    // must not be written.
    chooseItem(types, 1);
    typeInto(child<QLineEdit>(page, "leIp"), addresses.at(0));
    typeInto(child<QLineEdit>(page, "leGateway"), addresses.at(1));
    typeInto(child<QLineEdit>(page, "leMask"), addresses.at(2));
    // The MAC is typed in but no row expects field 87, so the test also shows that the page reads
    // the MAC and never writes it in these cases.
    typeInto(child<QLineEdit>(page, "leMac"), QStringLiteral("1:2:3:4:5:6"));
    chooseItem(interfaces, 1);
    typeInto(child<QLineEdit>(page, "leAon"), gsm.at(0));
    typeInto(child<QLineEdit>(page, "leUsername"), gsm.at(1));
    typeInto(child<QLineEdit>(page, "lePwd"), gsm.at(2));
    chooseItem(interfaces, interface);
    // The type is chosen only for eth0, because its list is locked while the modem is selected.
    if (interface == 0)
        chooseItem(types, type);
    typeInto(child<QSpinBox>(page, "sbPort"), QString::number(port));
    registerEntersProgrammingThenSelect();

    page.save();
    // The prompt comes after the change to the select mode, so once it is there the whole exchange
    // can be compared without further waiting.
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 1, LongWaitMs);
    QCOMPARE(prompts().last().title, QStringLiteral("Инфо"));
    QCOMPARE(prompts().last().text, QStringLiteral("Настройки сохранены"));
    QCOMPARE(prompts().last().icon, QMessageBox::Information);
    QCOMPARE(paramsOf(FrCommand::WriteTableCell), writes);
    // Into the programming mode, the writes, then to the select mode, which applies them.
    QCOMPARE(reg().codes().first(), FrCommand::DeviceState);
    QCOMPARE(reg().codes().mid(1 + writes.size()),
             (QList<quint8> {FrCommand::DeviceState, FrCommand::ExitMode, FrCommand::DeviceState}));
    QVERIFY(shownWaitBox().isEmpty());
}

void TestDeviceTables::addressThatDoesNotParseIsRefusedBeforeWriting_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");

    QTest::newRow("three parts") << QStringLiteral("leIp") << QStringLiteral("192.168.1");
    // A leading zero could mean octal, so that 010 might be read as 8 or as 10. The page refuses
    // such a part and does not choose.
    QTest::newRow("octal part") << QStringLiteral("leIp") << QStringLiteral("010.0.0.1");
    QTest::newRow("part above 255") << QStringLiteral("leMask") << QStringLiteral("255.255.256.0");
    QTest::newRow("five parts") << QStringLiteral("leGateway") << QStringLiteral("10.0.0.1.1");
    // This is a valid address of another family, but the cell takes four bytes.
    QTest::newRow("IPv6") << QStringLiteral("leIp") << QStringLiteral("::1");
    QTest::newRow("host name") << QStringLiteral("leGateway") << QStringLiteral("router.local");
}

void TestDeviceTables::addressThatDoesNotParseIsRefusedBeforeWriting()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    ServiceEthernetSettingsWidget page;
    chooseItem(child<QComboBox>(page, "cbEthernetIPType"), 1);
    // The other two fields hold a good address, so only the field of the row can cause the
    // refusal.
    for (const char *name : {"leIp", "leGateway", "leMask"})
        typeInto(child<QLineEdit>(page, name), QStringLiteral("10.0.0.1"));
    typeInto(child<QLineEdit>(page, qPrintable(field)), text);
    registerEntersProgrammingThenSelect();

    page.save();
    // The count is compared without waiting: the warning is already there when save() returns.
    QCOMPARE(prompts().count(), 1);
    QCOMPARE(prompts().last().title, QStringLiteral("Внимание"));
    QCOMPARE(prompts().last().icon, QMessageBox::Warning);
    QVERIFY2(prompts().last().text.startsWith(QStringLiteral("Неверный адрес: ") + text),
             qPrintable(prompts().last().text));
    QVERIFY(drained());
    QCOMPARE(reg().clearRequests(), 0);
    // Only the state was asked. The page checks the addresses before the first write, so a bad one
    // cannot leave the register with half of the settings.
    QCOMPARE(reg().codes(), QList<quint8> {FrCommand::DeviceState});

    // The same address is written once it is right.
    typeInto(child<QLineEdit>(page, qPrintable(field)), QStringLiteral("10.0.0.9"));
    // The first attempt used one of the two queued 0x04 answers. The second one starts this save,
    // and the standing 0x00 answers the question after the writes.
    page.save();
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 2, LongWaitMs);
    QCOMPARE(prompts().last().text, QStringLiteral("Настройки сохранены"));
    QVERIFY(paramsOf(FrCommand::WriteTableCell).join().contains("0a000009"));
}

void TestDeviceTables::refusedWritesAreNamedAndNotApplied_data()
{
    // A new page stands on eth0 with a dynamic address, so each save makes three writes and the
    // results belong to fields 111, 91 and 107 in that order.
    QTest::addColumn<QList<QByteArray>>("results");
    QTest::addColumn<bool>("errorChannel");
    QTest::addColumn<QString>("named");

    const QByteArray ok = refused(0);
    QTest::newRow("port refused on the error channel")
            << QList<QByteArray> {ok, refused(0x7e), ok} << true << QStringLiteral("91");
    QTest::newRow("port refused with a result code")
            << QList<QByteArray> {ok, refused(0x7e), ok} << false << QStringLiteral("91");
    // The byte 55 is "U" with no result code after it. The page must not take such an answer for
    // success, so the type cell counts as not written.
    QTest::newRow("answer without a result code")
            << QList<QByteArray> {ok, ok, hex("55")} << false << QStringLiteral("107");
    // One refusal does not stop the others: all three writes are still sent, and the message lists
    // the fields in the order of writing.
    QTest::newRow("every write refused")
            << QList<QByteArray> {refused(0x7e), refused(0x7e), refused(0x7e)} << true
            << QStringLiteral("111, 91, 107");
}

void TestDeviceTables::refusedWritesAreNamedAndNotApplied()
{
    QFETCH(QList<QByteArray>, results);
    QFETCH(bool, errorChannel);
    QFETCH(QString, named);
    ServiceEthernetSettingsWidget page;
    for (const QByteArray &result : results) {
        // The same bytes can arrive in two ways, as an ordinary answer or through the error
        // channel, and both must lead to the same message. Accepted writes are ordinary answers in
        // either case.
        if (errorChannel && result != refused(0))
            reg().refuseWithOnce(FrCommand::WriteTableCell, result);
        else
            reg().answerOnce(FrCommand::WriteTableCell, result);
    }
    registerEntersProgrammingThenSelect();
    LogCapture log;

    page.save();
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 1, LongWaitMs);
    QCOMPARE(prompts().last().title, QStringLiteral("Внимание"));
    QCOMPARE(prompts().last().text,
             QStringLiteral("При сохранении настроек произошла ошибка. Не удалось сохранить "
                            "следующие колонки: ")
                     + named);
    QVERIFY(log.contains(QStringLiteral("TABLE_CELL_NOT_WRITTEN")));
    // Nothing is applied: the register stays in the programming mode.
    QVERIFY(drained());
    // The state is asked once more after the writes and is still 0x04, and no ExitMode follows. In
    // a successful save that command would come next.
    QCOMPARE(reg().codes(), (QList<quint8> {FrCommand::DeviceState, FrCommand::WriteTableCell,
                                            FrCommand::WriteTableCell, FrCommand::WriteTableCell,
                                            FrCommand::DeviceState}));
    QVERIFY(shownWaitBox().isEmpty());
}

void TestDeviceTables::waitBoxesFollowTheSteps()
{
    ServiceEthernetSettingsWidget page;
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x04));
    reg().answerOnce(FrCommand::ReadTableCell, cell("eth0"));
    // Held answers keep the read phase open, so the wait box stays long enough to be seen.
    reg().hold(FrCommand::ReadTableCell);

    page.reload();
    QTRY_COMPARE_WITH_TIMEOUT(shownWaitBox(), QStringLiteral("Чтение настроек сети"), LongWaitMs);
    // Holding is switched off before the release, so that the reads still to come are answered at
    // once and the phase can end.
    reg().hold(FrCommand::ReadTableCell, false);
    reg().release();
    QTRY_COMPARE_WITH_TIMEOUT(paramsOf(FrCommand::ReadTableCell).size(), 7, LongWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(shownWaitBox().isEmpty(), LongWaitMs);

    reg().hold(FrCommand::WriteTableCell);
    page.save();
    QTRY_COMPARE_WITH_TIMEOUT(shownWaitBox(), QStringLiteral("Сохранение настроек..."), LongWaitMs);
    // The page has already entered the programming mode, so the state can change now. It must
    // change before the writes are released, because the page asks for the state again after them
    // and should find the select mode.
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x00));
    reg().hold(FrCommand::WriteTableCell, false);
    reg().release();
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 1, LongWaitMs);
    QCOMPARE(prompts().last().text, QStringLiteral("Настройки сохранены"));
    QVERIFY(shownWaitBox().isEmpty());
}

void TestDeviceTables::failedModeChangeReadsNothing()
{
    ServiceEthernetSettingsWidget page;
    // The standing 0x00 is the select mode, so the reload has to send EnterMode, and that command
    // is refused with 0x01.
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x00));
    reg().refuseOnce(FrCommand::EnterMode, 0x01);

    page.reload();
    // Two prompts are expected, in this order: the first comes from the mode change and explains
    // the error code, the second says that the programming mode was not reached.
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 2, LongWaitMs);
    QCOMPARE(prompts().prompts().first().text,
             QStringLiteral("При смене режима произошла ошибка. ") + frErrorText(0x01));
    QCOMPARE(prompts().last().title, QStringLiteral("Внимание"));
    QCOMPARE(prompts().last().text,
             QStringLiteral("Не удалось перевести ККТ в режим программирования"));
    QVERIFY(drained());
    QVERIFY(paramsOf(FrCommand::ReadTableCell).isEmpty());
    QVERIFY(shownWaitBox().isEmpty());
}

void TestDeviceTables::stopOfAllCommandsCancelsARunningPhase_data()
{
    QTest::addColumn<bool>("saving");
    QTest::addColumn<QString>("warning");

    // Reading and saving have their own messages, so the test can tell which phase was cancelled.
    QTest::newRow("read") << false << QStringLiteral("Чтение таблицы отменено. Буффер остановлен");
    QTest::newRow("write") << true << QStringLiteral("Запись таблицы отменена. Буффер остановлен");
}

void TestDeviceTables::stopOfAllCommandsCancelsARunningPhase()
{
    QFETCH(bool, saving);
    QFETCH(QString, warning);
    // The phase is sure to be running when the stop comes.
    ventrixtest::setTiming(&VentrixTimings::phaseEndMs, NoRestartMs);
    ServiceEthernetSettingsWidget page;
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x04));
    if (saving)
        page.save();
    else
        page.reload();
    // All commands of the phase have arrived, 3 writes for dynamic eth0 or 7 reads. With the
    // longer end time set above, the phase is still open even after the last answer is taken.
    QTRY_COMPARE_WITH_TIMEOUT(
            paramsOf(saving ? FrCommand::WriteTableCell : FrCommand::ReadTableCell).size(),
            saving ? 3 : 7, LongWaitMs);
    QVERIFY(drained());

    // The warning and the closing of the wait box happen inside this call, so the checks after it
    // do not wait.
    reg().forceStopAll();
    QCOMPARE(prompts().count(), 1);
    QCOMPARE(prompts().last().title, QStringLiteral("Внимание"));
    QCOMPARE(prompts().last().text, warning);
    QVERIFY(shownWaitBox().isEmpty());
}

void TestDeviceTables::modemCellsShownAsRead_data()
{
    QTest::addColumn<QByteArray>("apn");
    QTest::addColumn<QByteArray>("interface");
    QTest::addColumn<QString>("apnShown");
    QTest::addColumn<bool>("checked");

    // On this page the cell value "modem" ticks the box. The network page uses "gsm" for its modem
    // item, and the "gsm" row below shows that this page does not accept that value.
    QTest::newRow("modem") << cell("internet") << cell("modem") << QStringLiteral("internet")
                           << true;
    QTest::newRow("eth0") << cell("internet") << cell("eth0") << QStringLiteral("internet")
                          << false;
    QTest::newRow("gsm") << cell(cp866(QStringLiteral("интернет"))) << cell("gsm")
                         << QStringLiteral("интернет") << false;
    // A refused access point clears the text "before", and a refused interface cell clears the
    // tick.
    QTest::newRow("refused") << refused(0x02) << refused(0x02) << QStringLiteral("") << false;
}

void TestDeviceTables::modemCellsShownAsRead()
{
    QFETCH(QByteArray, apn);
    QFETCH(QByteArray, interface);
    QFETCH(QString, apnShown);
    QFETCH(bool, checked);
    Servicemodemsettingswidget page;
    typeInto(child<QLineEdit>(page, "leAon"), QStringLiteral("before"));
    // The box starts unticked, so it is pressed when the row expects it to end unticked. Either
    // way the reload has to change it, and a page that ignored the cell would fail.
    if (!checked)
        press(page, "cbUseModemConnectionAsSystem");
    // The interface is read last here, after the three rows of table 17, while the network page
    // reads it first.
    for (const QByteArray &answer : {apn, cell("mts"), cell("secret"), interface})
        reg().answerOnce(FrCommand::ReadTableCell, answer);
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x04));

    page.reload();
    QTRY_COMPARE_WITH_TIMEOUT(paramsOf(FrCommand::ReadTableCell).size(), 4, LongWaitMs);
    QVERIFY(drained());
    QCOMPARE(paramsOf(FrCommand::ReadTableCell),
             (Hex {wirelessCell(1), wirelessCell(2), wirelessCell(3), networkCell(111)}));
    QCOMPARE(child<QLineEdit>(page, "leAon")->text(), apnShown);
    QCOMPARE(child<QLineEdit>(page, "leUsername")->text(), QStringLiteral("mts"));
    QCOMPARE(child<QLineEdit>(page, "lePwd")->text(), QStringLiteral("secret"));
    QCOMPARE(child<QCheckBox>(page, "cbUseModemConnectionAsSystem")->isChecked(), checked);
    QCOMPARE(prompts().count(), 0);
}

void TestDeviceTables::modemSaveWritesModemAsInterface()
{
    Servicemodemsettingswidget page;
    QCOMPARE(child<QLineEdit>(page, "lePwd")->echoMode(), QLineEdit::Password);
    typeInto(child<QLineEdit>(page, "leAon"), QStringLiteral("internet"));
    typeInto(child<QLineEdit>(page, "leUsername"), QStringLiteral("Иван"));
    // The box is not ticked, yet the last write below still sets the interface cell: 6d6f64656d is
    // "modem".
    QVERIFY(!child<QCheckBox>(page, "cbUseModemConnectionAsSystem")->isChecked());
    // These four fields are filled to show that they are not written: four writes are expected,
    // and none of them holds 1234.
    for (const char *shownOnly : {"lineEdit_5", "lineEdit_6", "lineEdit_7", "lineEdit_8"})
        typeInto(child<QLineEdit>(page, shownOnly), QStringLiteral("1234"));
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x04));

    page.save();
    // The password was left empty, and its row goes out without value bytes. The network page
    // sends one 00 for an empty password.
    QTRY_COMPARE_WITH_TIMEOUT(paramsOf(FrCommand::WriteTableCell).size(), 4, LongWaitMs);
    QCOMPARE(paramsOf(FrCommand::WriteTableCell),
             (Hex {wirelessCell(1, cp866(QStringLiteral("internet")).toHex()),
                   wirelessCell(2, cp866(QStringLiteral("Иван")).toHex()), wirelessCell(3),
                   networkCell(111, "6d6f64656d")}));
}

void TestDeviceTables::modemSaveNamesTheRowsNotWritten_data()
{
    QTest::addColumn<bool>("errorChannel");

    QTest::newRow("error channel") << true;
    QTest::newRow("result code") << false;
}

void TestDeviceTables::modemSaveNamesTheRowsNotWritten()
{
    QFETCH(bool, errorChannel);
    Servicemodemsettingswidget page;
    // The answers are matched by position: the first write, row 1, is accepted and the second, row
    // 2, is refused. The message therefore names 2, a row of table 17, where the network page
    // names fields.
    reg().answerOnce(FrCommand::WriteTableCell, refused(0));
    if (errorChannel)
        reg().refuseOnce(FrCommand::WriteTableCell, 0x7e);
    else
        reg().answerOnce(FrCommand::WriteTableCell, refused(0x7e));
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x04));

    page.save();
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 1, LongWaitMs);
    QCOMPARE(prompts().last().title, QStringLiteral("Внимание"));
    QCOMPARE(prompts().last().text,
             QStringLiteral("При сохранении настроек произошла ошибка. Не удалось сохранить "
                            "следующие ряды: 2"));
}

void TestDeviceTables::modemSaveEndsSilentlyInTheProgrammingMode()
{
    Servicemodemsettingswidget page;
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x04));

    page.save();
    QTRY_COMPARE_WITH_TIMEOUT(paramsOf(FrCommand::WriteTableCell).size(), 4, LongWaitMs);
    // No prompt tells that this save is done, so the test waits for the wait box to close before
    // it checks that none appeared.
    QTRY_VERIFY_WITH_TIMEOUT(shownWaitBox().isEmpty(), LongWaitMs);
    QCOMPARE(prompts().count(), 0);
    QVERIFY(drained());
    // The state is asked again after the four writes, but no ExitMode follows: unlike the network
    // page, this one leaves the register in the programming mode.
    QCOMPARE(reg().codes(), (QList<quint8> {FrCommand::DeviceState, FrCommand::WriteTableCell,
                                            FrCommand::WriteTableCell, FrCommand::WriteTableCell,
                                            FrCommand::WriteTableCell, FrCommand::DeviceState}));
}

// The test class is declared in a .cpp file, so the meta-object code that moc makes for it has to
// be included at the end of this same file, after the class is complete.
VENTRIX_TEST_MAIN(TestDeviceTables)
#include "tst_devicetables.moc"
