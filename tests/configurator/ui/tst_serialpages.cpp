// The serial port pages: the form that edits one serial line, and the page that keeps it
// in the port settings file and returns the register to the select mode.

#include "support/fulldiskprofile.h"
#include "support/promptrecorder.h"
#include "support/scriptedregistercontroller.h"
#include "support/ventrixtestroot.h"

#include "settings/frportsettings.h"
#include "ui/frrs232settingswidget.h"
#include "ui/rs232settingswidget.h"
#include "vornframe/frprotocol.h"

#include <QComboBox>
#include <QSerialPortInfo>
#include <QtTest>

namespace {

// Mind the order of the arguments: parity and flow control come before the data bits, unlike in
// the usual short form. The line called 7E2 is given as EvenParity, a flow control, Data7,
// TwoStop.
qtkit::Rs232PortSettings line(const QString &port, qint32 baudRate, QSerialPort::Parity parity,
                              QSerialPort::FlowControl flow, QSerialPort::DataBits dataBits,
                              QSerialPort::StopBits stopBits)
{
    qtkit::Rs232PortSettings settings;
    settings.setPortName(port);
    settings.setBaudRate(baudRate);
    settings.setParity(parity);
    settings.setFlowControl(flow);
    settings.setDataBits(dataBits);
    settings.setStopBits(stopBits);
    return settings;
}

// The first serial port of this computer, or an empty name when it has none.
QString somePort()
{
    // An empty name is a usable value for these tests: a form with no port chosen gives back an
    // empty name as well, so the comparisons also hold on a computer without serial ports.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    return ports.isEmpty() ? QString() : ports.first().portName();
}

} // namespace

// Lets the settings be a data column, which QtTest stores by meta type.
Q_DECLARE_METATYPE(qtkit::Rs232PortSettings)

class TestSerialPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void formShowsAndGivesBackTheLine_data();
    void formShowsAndGivesBackTheLine();
    void portThatIsNotThereIsNotChosen();
    void formIsChangedOnceBuilt();
    void pageRoundTripThroughTheSettingsFile();
    void saveTellsTheUserOnlyWhenAsked();
    void saveThatFailsIsTold_data();
    void saveThatFailsIsTold();
    void selectModeAnswer_data();
    void selectModeAnswer();
};

// The recorder and the scripted register are shared by the tests. Without this, prompts left from
// one row would spoil the counts of the next, and an old scripted answer could be given again.
void TestSerialPages::init()
{
    ventrixtest::prompts().clear();
    ventrixtest::scriptedRegister().clearScript();
}

void TestSerialPages::formShowsAndGivesBackTheLine_data()
{
    QTest::addColumn<qtkit::Rs232PortSettings>("settings");
    // The three rows differ from one another in speed, parity, flow control, data bits and stop
    // bits. A form that ignored one of these and gave back a fixed value would therefore fail in
    // at least two rows.
    QTest::newRow("8N1 at 115200")
            << line(somePort(), 115200, QSerialPort::NoParity, QSerialPort::NoFlowControl,
                    QSerialPort::Data8, QSerialPort::OneStop);
    QTest::newRow("7E2 with hardware flow control")
            << line(somePort(), 9600, QSerialPort::EvenParity, QSerialPort::HardwareControl,
                    QSerialPort::Data7, QSerialPort::TwoStop);
    QTest::newRow("5O1.5 with software flow control")
            << line(somePort(), 1200, QSerialPort::OddParity, QSerialPort::SoftwareControl,
                    QSerialPort::Data5, QSerialPort::OneAndHalfStop);
}

void TestSerialPages::formShowsAndGivesBackTheLine()
{
    QFETCH(qtkit::Rs232PortSettings, settings);
    RS232SettingsWidget form;
    form.setSettings(settings);
    const qtkit::Rs232PortSettings shown = form.settings();
    // Compared field by field, so that a failure names the setting that was lost.
    QCOMPARE(shown.portName(), settings.portName());
    QCOMPARE(shown.baudRate(), settings.baudRate());
    QCOMPARE(shown.parity(), settings.parity());
    QCOMPARE(shown.flowControl(), settings.flowControl());
    QCOMPARE(shown.dataBits(), settings.dataBits());
    QCOMPARE(shown.stopBits(), settings.stopBits());
}

void TestSerialPages::portThatIsNotThereIsNotChosen()
{
    RS232SettingsWidget form;
    // The port, the speed of 12345 and the mark parity are not among the form's choices, while the
    // remaining values are ordinary ones.
    form.setSettings(line(QStringLiteral("ttyNOWHERE"), 12345, QSerialPort::MarkParity,
                          QSerialPort::NoFlowControl, QSerialPort::Data8, QSerialPort::OneStop));
    // An index of -1 means that a combo box has no current item. The form thus leaves an unknown
    // value unchosen and does not quietly fall back to the first entry, which a later save would
    // store as if the user had picked it.
    QCOMPARE(form.findChild<QComboBox *>(QStringLiteral("cbPortName"))->currentIndex(), -1);
    QCOMPARE(form.findChild<QComboBox *>(QStringLiteral("cbBaudrate"))->currentIndex(), -1);
    QCOMPARE(form.findChild<QComboBox *>(QStringLiteral("cbParity"))->currentIndex(), -1);
    QVERIFY(form.settings().portName().isEmpty());
}

void TestSerialPages::formIsChangedOnceBuilt()
{
    RS232SettingsWidget form;
    // The form counts as changed from the start, before anything is set or edited.
    QVERIFY(form.isChanged());
    const auto *parity = form.findChild<QComboBox *>(QStringLiteral("cbParity"));
    // Position and value are different things here: index 2 holds OddParity, whose number is 3,
    // and index 1 of the stop bits holds OneAndHalfStop, also 3. Code that uses these boxes must
    // go by the item data and not by the index.
    QCOMPARE(parity->itemText(2), QStringLiteral("ODD"));
    QCOMPARE(parity->itemData(2).toInt(), int(QSerialPort::OddParity));
    const auto *stopBits = form.findChild<QComboBox *>(QStringLiteral("cbStopBit"));
    QCOMPARE(stopBits->itemText(1), QStringLiteral("1,5"));
    QCOMPARE(stopBits->itemData(1).toInt(), int(QSerialPort::OneAndHalfStop));
}

void TestSerialPages::pageRoundTripThroughTheSettingsFile()
{
    const qtkit::Rs232PortSettings stored
            = line(somePort(), 19200, QSerialPort::EvenParity, QSerialPort::SoftwareControl,
                   QSerialPort::Data7, QSerialPort::TwoStop);
    // Stored through one settings object and read by the page through its own, so the values have
    // to pass through the file.
    FrPortSettings().setRs232Settings(stored);
    FrRs232SettingsWidget page;
    page.load();
    auto *form = page.findChild<RS232SettingsWidget *>(QStringLiteral("wgtPortSettings"));
    QCOMPARE(form->settings().baudRate(), 19200);

    auto *flow = form->findChild<QComboBox *>(QStringLiteral("cbFlow"));
    // Choices are made by value with findData, so the test does not depend on the order of the
    // entries.
    flow->setCurrentIndex(flow->findData(int(QSerialPort::HardwareControl)));
    auto *baudRate = form->findChild<QComboBox *>(QStringLiteral("cbBaudrate"));
    baudRate->setCurrentIndex(baudRate->findData(57600));
    // False asks for no confirmation of a successful save, which the prompt count of 0 at the end
    // checks.
    page.save(false);

    // Two settings were edited, the speed from 19200 to 57600 and the flow control from software
    // to hardware. The other four must come back as they were stored.
    const qtkit::Rs232PortSettings saved = FrPortSettings().rs232Settings();
    QCOMPARE(saved.portName(), stored.portName());
    QCOMPARE(saved.baudRate(), 57600);
    QCOMPARE(saved.parity(), QSerialPort::EvenParity);
    QCOMPARE(saved.flowControl(), QSerialPort::HardwareControl);
    QCOMPARE(saved.dataBits(), QSerialPort::Data7);
    QCOMPARE(saved.stopBits(), QSerialPort::TwoStop);
    QCOMPARE(ventrixtest::prompts().count(), 0);
}

void TestSerialPages::saveTellsTheUserOnlyWhenAsked()
{
    FrRs232SettingsWidget page;
    page.save(true);
    // A successful save with true gives one information prompt; the round trip above shows the
    // silent case.
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().icon, QMessageBox::Information);
    QCOMPARE(ventrixtest::prompts().last().title, QStringLiteral("Info"));
    QCOMPARE(ventrixtest::prompts().last().text, QStringLiteral("Port settings saved"));
}

void TestSerialPages::saveThatFailsIsTold_data()
{
    // Chooses how the disk fails: true makes it read-only, false fills it up.
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("showMessage");
    QTest::newRow("full disk") << false << true;
    QTest::newRow("read-only disk") << true << true;
    // Declining the confirmation silences success only. This row expects the same warning as the
    // others.
    QTest::newRow("full disk, no confirmation asked") << false << false;
}

void TestSerialPages::saveThatFailsIsTold()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, showMessage);
    // Set up before the settings are written, so that the 19200 stored next is in place while the
    // disk still accepts writes.
    FullDiskProfile profile;
    QVERIFY(FrPortSettings().setRs232Settings(line(somePort(), 19200, QSerialPort::EvenParity,
                                                   QSerialPort::NoFlowControl, QSerialPort::Data8,
                                                   QSerialPort::OneStop)));
    FrRs232SettingsWidget page;
    page.load();
    auto *baudRate = page.findChild<QComboBox *>(QStringLiteral("cbBaudrate"));
    baudRate->setCurrentIndex(baudRate->findData(57600));
    // The disk fails only after the page has loaded and been edited, so that save() is the one
    // step that meets the failure.
    QVERIFY2(readOnly ? profile.disk().makeReadOnly() : profile.disk().fill(),
             qPrintable(profile.disk().errorString()));

    page.save(showMessage);
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().icon, QMessageBox::Warning);
    QCOMPARE(ventrixtest::prompts().last().title, QStringLiteral("Warning"));
    QCOMPARE(ventrixtest::prompts().last().text,
             QStringLiteral("Port settings could not be saved"));
    // A failed save must leave the old file whole: the speed read back is the stored 19200,
    // neither the edited 57600 nor the default of an emptied file.
    QCOMPARE(FrPortSettings().rs232Settings().baudRate(), 19200);
}

void TestSerialPages::selectModeAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // The middle byte carries the result: 00 is success, and 66 in hexadecimal is 6 * 16 + 6 =
    // 102, the number in the second text. The last row has two bytes instead of three. Its second
    // byte is 00 as well, yet it is not taken for success and is reported as error 255.
    QTest::newRow("done") << QByteArray::fromHex("550000") << QMessageBox::Information
                          << "Information"
                          << "KKT set to SELECT MODE";
    QTest::newRow("refused") << QByteArray::fromHex("556600") << QMessageBox::Warning << "Warning"
                             << "KKT set to SELECT MODE error 102";
    QTest::newRow("not a result answer")
            << QByteArray::fromHex("5500") << QMessageBox::Warning << "Warning"
            << "KKT set to SELECT MODE error 255";
}

void TestSerialPages::selectModeAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QString, title);
    QFETCH(QString, text);
    ScriptedRegisterController &reg = ventrixtest::scriptedRegister();
    // The answer is scripted and the link made before the button's slot runs, since the slot sends
    // its command over that link.
    reg.answer(FrCommand::ExitMode, answer);
    QVERIFY(reg.connectLink());

    FrRs232SettingsWidget page;
    page.on_pbSetSelectMode_clicked();
    // The answer comes back through the event loop, so the prompt appears some time after the slot
    // has returned.
    QTRY_COMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().icon, icon);
    QCOMPARE(ventrixtest::prompts().last().title, title);
    QCOMPARE(ventrixtest::prompts().last().text, text);
    // init() clears the script but not the link, so the test closes it itself.
    reg.stop();
}

VENTRIX_TEST_MAIN(TestSerialPages)
#include "tst_serialpages.moc"
