// The firmware test against the scripted register and a loopback HTTP server that serves the
// register's image, and the connection test button, pressed as a user would.

#include "pagetesthelpers.h"
#include "support/logcapture.h"
#include "support/scriptedregistercontroller.h"
#include "support/shorttimings.h"
#include "support/stubhttpserver.h"
#include "support/ventrixtestroot.h"

#include "frcfgroot.h"
#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"
#include "widgets/service/testconnectionbutton.h"
#include "widgets/service/testfirmvaredialog.h"

#include "qtkit/kittimings.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

using namespace pagetest;

namespace {

QByteArray addressList(const QByteArray &text)
{
    return QByteArray(1, 'U') + '\0' + text;
}

// A loopback port that nothing listens on.
quint16 closedPort()
{
    // listen() without a port lets the system choose a free one. The probe closes when it goes out
    // of scope, so connections to the returned port are refused from then on.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The register's web server: "/zunder" is its firmware image.
class FirmwareServer : public StubHttpServer
{
public:
    // Each test sets this before it starts a download; it is read anew for every request.
    QByteArray image;

protected:
    StubHttpReply usualReply(const StubHttpRequest &request) override
    {
        // A download from a wrong path gets a 404 and not the image, so it cannot pass for a good
        // one.
        if (request.method != "GET" || request.path != QStringLiteral("/zunder"))
            return StubHttpReply::raw("no such file", 404);
        return StubHttpReply::raw(image);
    }
};

// What a user sees of one firmware test.
struct Outcome
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// Icon and title are the same for every warning of the firmware test; only the text tells them
// apart.
Outcome warning(const char *text)
{
    return {QMessageBox::Warning, QStringLiteral("Внимание"), QString::fromUtf8(text)};
}

const Outcome Identical {QMessageBox::Information, QStringLiteral("Результат проверки"),
                         QStringLiteral("Эталонная и скачанная прошивки идентичны")};
const Outcome NoFirmware = warning("Не удалось получить файл прошивки с устройства");

// The device-type answer: error, protocol, type, model, mode (2), version (5), then the name.
QByteArray deviceType(const QByteArray &name)
{
    // The fixed part is 11 bytes: 1 error, 1 protocol, 1 type, 1 model, 2 mode and 5 version. The
    // name therefore starts at offset 11 and runs to the end of the answer, so "KESSA-F" makes 18
    // bytes.
    return QByteArray::fromHex("0001020300000102030405") + name;
}

} // namespace

// The data tables keep an Outcome in a QVariant, which needs the type declared to Qt. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(Outcome)

class TestDeviceChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs init and cleanup around every data row, not just around every test function, so
    // each row gets its own folder, server and dialog.
    void init();
    void cleanup();

    void dialogHoldsThePageAndCloses();
    void choosingFilesSetsTheDownloadPath();
    void nothingStartsWithoutAReferenceFile();
    void firmwareComparison_data();
    void firmwareComparison();
    void entriesThatAreNoIpAddressAreSkipped_data();
    void entriesThatAreNoIpAddressAreSkipped();
    void entriesTriedInTurn_data();
    void entriesTriedInTurn();
    void listSeparatorsAndBlanks_data();
    void listSeparatorsAndBlanks();
    void answerWithoutAListLeavesTheTestWaiting_data();
    void answerWithoutAListLeavesTheTestWaiting();
    void registerErrorEndsTheTestAndClearsTheBuffer();
    void failedModeChangeStillAsksForTheAddresses();
    void secondStartWhileDownloadingIsIgnored();

    void connectionTestShowsTheDeviceName_data();
    void connectionTestShowsTheDeviceName();
    void connectionTestAsksEvenAfterAFailedModeChange();
    void connectionTestShowsNothingOnAnError();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Writes into the row's temporary folder and returns the full path, ready to hand to
    // chooseReference.
    QString writeFile(const QString &name, const QByteArray &contents) const;
    // Picks the reference file through the dialog's button.
    void chooseReference(const QString &file);
    QString status() const { return child<QLabel>(*m_dialog, "lbStatus")->text(); }
    void startTest() { press(*m_dialog, "pbDoTest"); }

    // Declared so that the dialog is destroyed first and the folder last, the same order that
    // cleanup uses.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FirmwareServer> m_server;
    std::unique_ptr<TestFirmvareDialog> m_dialog;
};

void TestDeviceChecks::initTestCase()
{
    // What is looked at in the log here are debug lines: asked for, as a person would.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    // These two hold for the whole run. The download timings are different: init puts them back
    // before each row.
    ventrixtest::setTiming(&VentrixTimings::stateRereadMs, QuickRereadMs);
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, NoRestartMs);
    QVERIFY(reg().connectLink());
}

void TestDeviceChecks::cleanupTestCase()
{
    reg().stop();
}

void TestDeviceChecks::init()
{
    // secondStartWhileDownloadingIsIgnored shortens the download timeout. Resetting here and not
    // at the end of that test means that the defaults come back even when it fails halfway.
    qtkit::KitTimings::setCurrent(qtkit::KitTimings());
    QVERIFY(startClean());
    // With this state the firmware test finds the register already in the mode it wants, so it
    // sends DeviceState and goes straight on to ReadRegister. Tests that need a real mode change
    // script another state over this one.
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x04));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = std::make_unique<FirmwareServer>();
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    m_dialog = std::make_unique<TestFirmvareDialog>();
}

void TestDeviceChecks::cleanup()
{
    // The dialog downloads from the server and saves into the folder, so it goes before both of
    // them.
    m_dialog.reset();
    m_server.reset();
    m_dir.reset();
}

QString TestDeviceChecks::writeFile(const QString &name, const QByteArray &contents) const
{
    QFile file(path(name));
    // QVERIFY cannot be used here: on failure it returns without a value, and this function
    // returns a QString. A short write counts as a failure too, since a cut reference would spoil
    // the comparison.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    // The file is flushed and closed as it goes out of scope, so the dialog finds the whole
    // contents on disk.
    return file.fileName();
}

void TestDeviceChecks::chooseReference(const QString &file)
{
    // The file dialog counts as a prompt. After one call the count stands at 1, and the result of
    // a firmware test that follows is number 2.
    prompts().answerNextFile(file);
    press(*m_dialog, "pbSelectFile");
}

void TestDeviceChecks::dialogHoldsThePageAndCloses()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Тестирование прошивки"));
    QCOMPARE(child<QPushButton>(*m_dialog, "pushButton")->text(), QStringLiteral("Закрыть"));
    QCOMPARE(child<QPushButton>(*m_dialog, "pbDoTest")->text(),
             QStringLiteral("Выполнить проверку"));
    QCOMPARE(status(), QStringLiteral("..."));
    for (const char *name : {"leIpList", "leFileName", "leSavePath"})
        QVERIFY(child<QLineEdit>(*m_dialog, name)->isReadOnly());
    QCOMPARE(child<QLineEdit>(*m_dialog, "leIpList")->placeholderText(),
             QStringLiteral("Будет определен автоматически"));

    m_dialog->show();
    press(*m_dialog, "pushButton");
    QVERIFY(!m_dialog->isVisible());
    // The close button ends the dialog as a rejection, never as an acceptance.
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
}

void TestDeviceChecks::choosingFilesSetsTheDownloadPath()
{
    auto *fileName = child<QLineEdit>(*m_dialog, "leFileName");
    auto *savePath = child<QLineEdit>(*m_dialog, "leSavePath");
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("downloads")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("reference")));

    prompts().answerNextFile(path(QStringLiteral("downloads")));
    press(*m_dialog, "pbSavePath");
    QCOMPARE(prompts().last().kind, PromptRecorder::Prompt::Folder);
    QCOMPARE(prompts().last().title,
             QStringLiteral("Выберите каталог для скачивания прошивки с устройства"));
    // Only the folder is chosen; the page adds the file name zunder_device.bin itself.
    QCOMPARE(savePath->text(), path(QStringLiteral("downloads/zunder_device.bin")));

    // A file that is not there, and a cancelled dialog, change nothing.
    chooseReference(path(QStringLiteral("reference/missing.bin")));
    chooseReference(QString());
    QVERIFY(fileName->text().isEmpty());
    QCOMPARE(savePath->text(), path(QStringLiteral("downloads/zunder_device.bin")));

    const QString reference = writeFile(QStringLiteral("reference/fw.bin"), "image");
    chooseReference(reference);
    QCOMPARE(prompts().last().kind, PromptRecorder::Prompt::OpenFile);
    QCOMPARE(prompts().last().title, QStringLiteral("Выберите файл прошивки"));
    QCOMPARE(prompts().last().filter, QStringLiteral("Файлы прошивок (*.bin);;Все файлы (*)"));
    QCOMPARE(fileName->text(), reference);
    // Choosing a reference moves the download path into the reference's folder, even though
    // another folder was picked before. Here it goes from downloads/ to reference/.
    QCOMPARE(savePath->text(), path(QStringLiteral("reference/zunder_device.bin")));
    // Picking files is a local matter: no command goes to the register until the test is started.
    QVERIFY(reg().codes().isEmpty());
}

void TestDeviceChecks::nothingStartsWithoutAReferenceFile()
{
    // A save folder is set on purpose, so the reference file is the one thing missing when the
    // test starts.
    prompts().answerNextFile(m_dir->path());
    press(*m_dialog, "pbSavePath");
    startTest();
    QCOMPARE(prompts().count(), 2);
    QCOMPARE(prompts().last().icon, QMessageBox::Warning);
    QCOMPARE(prompts().last().title, QStringLiteral("Внимание"));
    QCOMPARE(prompts().last().text, QStringLiteral("Выберите файл эталонной прошивки"));
    QCOMPARE(status(), QStringLiteral("..."));
    QVERIFY(drained());
    // The single DeviceState is the one drained() sends. Anything the page had queued would stand
    // before it in the list.
    QCOMPARE(reg().codes(), QList<quint8> {FrCommand::DeviceState});
    QCOMPARE(reg().clearRequests(), 0);
}

void TestDeviceChecks::firmwareComparison_data()
{
    QTest::addColumn<QByteArray>("reference");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<Outcome>("outcome");

    // The bytes run 0, 7, 14 and so on modulo 256. As 7 and 256 share no factor, all 256 byte
    // values occur, zero among them, so code that treats the image as text would be caught.
    QByteArray large(300000, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 7);
    QByteArray largeChanged = large;
    // Flips all bits of one byte in the middle: index 123456 holds 0xC0 and becomes 0x3F. The size
    // stays the same, so only a look at the contents can find the difference.
    largeChanged[123456] = char(~largeChanged.at(123456));

    QTest::newRow("equal") << large << large << 200 << QByteArray("127.0.0.1:%1") << Identical;
    QTest::newRow("different size")
            << QByteArray("image") << QByteArray("image+") << 200 << QByteArray("127.0.0.1:%1")
            << warning("Размеры прошивок не совпадают");
    QTest::newRow("same size, different content")
            << large << largeChanged << 200 << QByteArray("127.0.0.1:%1")
            << warning("Контрольные суммы прошивок не совпадают");
    // Two empty files would compare as equal, yet an empty download has to end in a warning and
    // not in a match.
    QTest::newRow("both empty") << QByteArray() << QByteArray() << 200 << QByteArray("127.0.0.1:%1")
                                << warning("Не удалось прочитать скачанный файл прошивки. Код 2");
    QTest::newRow("server has no image") << QByteArray("image") << QByteArray("image") << 404
                                         << QByteArray("127.0.0.1:%1") << NoFirmware;
    // The length is given because a plain "\0" would make an empty array. The answer then has a
    // list part, but its text ends at once.
    QTest::newRow("no address") << QByteArray("image") << QByteArray("image") << 200
                                << QByteArray("\0", 1) << NoFirmware;
}

void TestDeviceChecks::firmwareComparison()
{
    QFETCH(QByteArray, reference);
    QFETCH(QByteArray, image);
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, list);
    QFETCH(Outcome, outcome);
    m_server->image = image;
    // A reply scripted for the path comes ahead of usualReply, so the image is not served in this
    // row.
    if (httpStatus != 200)
        m_server->script(QStringLiteral("/zunder"), StubHttpReply::raw("gone", httpStatus));
    const QByteArray addresses = list.replace("%1", QByteArray::number(m_server->port()));
    reg().answer(FrCommand::ReadRegister, addressList(addresses));
    chooseReference(writeFile(QStringLiteral("fw.bin"), reference));

    startTest();
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 2, LongWaitMs);
    QCOMPARE(prompts().last().icon, outcome.icon);
    QCOMPARE(prompts().last().title, outcome.title);
    QCOMPARE(prompts().last().text, outcome.text);
    // The message box belongs to the page inside the dialog, not to the dialog itself.
    QCOMPARE(prompts().last().parent.data(),
             m_dialog->findChild<QWidget *>(QStringLiteral("wgtTest")));
    // Reading through constData() stops at the first zero byte, so the row with no address expects
    // an empty field.
    QCOMPARE(child<QLineEdit>(*m_dialog, "leIpList")->text(),
             QString::fromLatin1(addresses.constData()));
    // Into the programming mode, then the address list from register 0x31.
    const QList<ScriptedRegisterController::Command> commands = reg().commands();
    QCOMPARE(reg().codes(), (QList<quint8> {FrCommand::DeviceState, FrCommand::ReadRegister}));
    QCOMPARE(commands.last().params, QByteArray::fromHex("31"));
    // The status is looked at only where both files were read and compared: the match and the two
    // mismatch warnings, which share these words.
    if (outcome.text == Identical.text || outcome.text.contains(QStringLiteral("не совпадают")))
        QCOMPARE(status(), QStringLiteral("Проверка завершена"));
    // True for every row in which the download itself succeeds, the empty image included. The file
    // lies beside the reference, because choosing the reference set the save path, and it has to
    // equal the served bytes exactly.
    if (httpStatus == 200 && !addresses.startsWith('\0')) {
        QCOMPARE(m_server->requestCount(QStringLiteral("/zunder")), 1);
        QFile downloaded(path(QStringLiteral("zunder_device.bin")));
        QVERIFY(downloaded.open(QIODevice::ReadOnly));
        QCOMPARE(downloaded.readAll(), image);
    }
}

void TestDeviceChecks::entriesThatAreNoIpAddressAreSkipped_data()
{
    QTest::addColumn<QString>("entry");

    // A name would need a lookup; the list is expected to hold numeric addresses only.
    QTest::newRow("host name") << QStringLiteral("firmware.example.com");
    QTest::newRow("path") << QStringLiteral("127.0.0.1/other");
    // Put into a URL, the part before the @ would be read as a user name and the host would still
    // be 127.0.0.1.
    QTest::newRow("user") << QStringLiteral("user@127.0.0.1");
    QTest::newRow("query") << QStringLiteral("127.0.0.1?x=1");
    QTest::newRow("short form") << QStringLiteral("127.1");
    QTest::newRow("port 0") << QStringLiteral("127.0.0.1:0");
    // One above 65535, the highest port there is.
    QTest::newRow("port too large") << QStringLiteral("127.0.0.1:65536");
    QTest::newRow("empty port") << QStringLiteral("127.0.0.1:");
    // Qt's number parsing reads "+80" as 80, so this row tells a check for digits from a plain
    // conversion.
    QTest::newRow("signed port") << QStringLiteral("127.0.0.1:+80");
    QTest::newRow("two ports") << QStringLiteral("127.0.0.1:80:80");
    // An IPv6 address is full of colons, so without brackets it cannot be told where a port would
    // begin.
    QTest::newRow("IPv6 without brackets") << QStringLiteral("::1");
    QTest::newRow("open bracket") << QStringLiteral("[::1");
    QTest::newRow("IPv4 in brackets") << QStringLiteral("[127.0.0.1]");
    QTest::newRow("text after the brackets") << QStringLiteral("[::1]x");
}

void TestDeviceChecks::entriesThatAreNoIpAddressAreSkipped()
{
    QFETCH(QString, entry);
    m_server->image = "image";
    // The bad entry comes first. A match at the end therefore shows that the page went past it to
    // the good address and did not give up.
    const QByteArray list = entry.toLatin1() + ",127.0.0.1:" + QByteArray::number(m_server->port());
    reg().answer(FrCommand::ReadRegister, addressList(list));
    chooseReference(writeFile(QStringLiteral("fw.bin"), "image"));
    // Set up before the start, so that the messages about the first entry are captured as well.
    LogCapture log;

    startTest();
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 2, LongWaitMs);
    QCOMPARE(prompts().last().text, Identical.text);
    QCOMPARE(m_server->requestCount(QStringLiteral("/zunder")), 1);
    QVERIFY(log.contains(QStringLiteral("FIRMWARE_ADDRESS_SKIPPED")));
    QVERIFY(log.contains(entry));
    // Nothing was fetched from the entry: the one download is the good address's.
    QCOMPARE(log.count(QStringLiteral("Downloaded")), 1);
    // Failed downloads are logged with these words, so none in the log means that the bad entry
    // was dropped before any request was made for it.
    QCOMPARE(log.count(QStringLiteral("Download of")), 0);
}

void TestDeviceChecks::entriesTriedInTurn_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("url");

    const QString closed = QString::number(closedPort());
    // An empty entry is not skipped like a malformed one. It is tried as a URL without a host,
    // which fails, and the next entry gets its turn.
    QTest::newRow("empty entry") << QString() << QStringLiteral("http:///zunder");
    QTest::newRow("nothing listens") << QStringLiteral("127.0.0.1:") + closed
                                     << QStringLiteral("http://127.0.0.1:%1/zunder").arg(closed);
    // The brackets stay in the URL, as they keep the address apart from the port.
    QTest::newRow("IPv6") << QStringLiteral("[::1]:") + closed
                          << QStringLiteral("http://[::1]:%1/zunder").arg(closed);
}

void TestDeviceChecks::entriesTriedInTurn()
{
    QFETCH(QString, entry);
    QFETCH(QString, url);
    m_server->image = "image";
    const QString good = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    reg().answer(FrCommand::ReadRegister,
                 addressList((entry + QLatin1Char(',') + good).toLatin1()));
    chooseReference(writeFile(QStringLiteral("fw.bin"), "image"));
    LogCapture log;

    startTest();
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 2, LongWaitMs);
    QCOMPARE(prompts().last().text, Identical.text);
    // The failure has to name the exact URL, which shows how the entry was turned into an address.
    QVERIFY(log.contains(QStringLiteral("Download of %1 failed").arg(url)));
    QVERIFY(!log.contains(QStringLiteral("FIRMWARE_ADDRESS_SKIPPED")));
    QCOMPARE(child<QLineEdit>(*m_dialog, "leIpList")->text(), entry + QLatin1Char(',') + good);

    // Two commas in a row: the empty entry between them is tried as well.
    prompts().clear();
    // The second run is judged by its own messages and prompts alone. The reference file is still
    // chosen, so this time the result is prompt 1 and not 2.
    log.clear();
    reg().answer(FrCommand::ReadRegister,
                 addressList((entry + QStringLiteral(",,") + good).toLatin1()));
    startTest();
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 1, LongWaitMs);
    QCOMPARE(prompts().last().text, Identical.text);
    QVERIFY(log.contains(QStringLiteral("Download of http:///zunder failed")));
}

void TestDeviceChecks::listSeparatorsAndBlanks_data()
{
    // %1 is an address where nothing listens, %2 the one that serves the image.
    QTest::addColumn<QString>("list");

    QTest::newRow("semicolon and blank, as kovar joins them") << QStringLiteral("%1; %2");
    QTest::newRow("semicolon") << QStringLiteral("%1;%2");
    QTest::newRow("comma and blank") << QStringLiteral("%1, %2");
    // Covers blanks before the first entry and after the last, and a tab after the comma. None of
    // them may end up in an address.
    QTest::newRow("blanks around the entries") << QStringLiteral("  %1 ,\t%2  ");
}

void TestDeviceChecks::listSeparatorsAndBlanks()
{
    QFETCH(QString, list);
    m_server->image = "image";
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    const QString good = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    const QString text = list.arg(closed, good);
    reg().answer(FrCommand::ReadRegister, addressList(text.toLatin1()));
    chooseReference(writeFile(QStringLiteral("fw.bin"), "image"));
    LogCapture log;

    startTest();
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 2, LongWaitMs);
    QCOMPARE(prompts().last().text, Identical.text);
    // Both entries were taken as addresses, in their order.
    QVERIFY(log.contains(QStringLiteral("Download of http://%1/zunder failed").arg(closed)));
    QVERIFY(!log.contains(QStringLiteral("FIRMWARE_ADDRESS_SKIPPED")));
    QCOMPARE(m_server->requestCount(QStringLiteral("/zunder")), 1);
    // The field shows the list as the register sent it.
    QCOMPARE(child<QLineEdit>(*m_dialog, "leIpList")->text(), text);
}

void TestDeviceChecks::answerWithoutAListLeavesTheTestWaiting_data()
{
    QTest::addColumn<QByteArray>("answer");

    // Marker and zero result are right, but no text follows them.
    QTest::newRow("result alone") << QByteArray::fromHex("5500");
    // Marker 0x55, result 1, then the text 127.0.0.1. The address is well formed, so the result
    // byte alone must keep it from being used.
    QTest::newRow("non-zero result") << QByteArray::fromHex("55013132372e302e302e31");
    // The same address behind a zero result, but with 0x00 where the marker 0x55 belongs.
    QTest::newRow("no result marker") << QByteArray::fromHex("00003132372e302e302e31");
}

void TestDeviceChecks::answerWithoutAListLeavesTheTestWaiting()
{
    QFETCH(QByteArray, answer);
    reg().answer(FrCommand::ReadRegister, answer);
    chooseReference(writeFile(QStringLiteral("fw.bin"), "image"));

    startTest();
    // Nothing on the page tells when the answer has come in. The test waits for the command to go
    // out, then lets the queue drain, so the checks below run after the answer was handed over.
    QTRY_VERIFY_WITH_TIMEOUT(reg().codes().contains(FrCommand::ReadRegister), LongWaitMs);
    QVERIFY(drained());
    // The one prompt is the file dialog of chooseReference; the page reported nothing.
    QCOMPARE(prompts().count(), 1);
    // Empty and no longer "...", so the test did start and is still waiting.
    QVERIFY(status().isEmpty());
    QVERIFY(child<QLineEdit>(*m_dialog, "leIpList")->text().isEmpty());
    QCOMPARE(m_server->requestCount(QStringLiteral("/zunder")), 0);
}

void TestDeviceChecks::registerErrorEndsTheTestAndClearsTheBuffer()
{
    // refuse() stands for every ReadRegister from here on, where refuseOnce() takes back only the
    // next one.
    reg().refuse(FrCommand::ReadRegister, FrResult::UnknownCommand);
    chooseReference(writeFile(QStringLiteral("fw.bin"), "image"));

    startTest();
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 2, LongWaitMs);
    QCOMPARE(prompts().last().title, QStringLiteral("Внимание"));
    QCOMPARE(prompts().last().text, frErrorText(FrResult::UnknownCommand));
    QVERIFY(status().isEmpty());
    // The mode change's clear, then the page's own.
    QTRY_COMPARE_WITH_TIMEOUT(reg().clearRequests(), 2, LongWaitMs);
}

void TestDeviceChecks::failedModeChangeStillAsksForTheAddresses()
{
    // Replaces the state from init, so the page now has to send EnterMode, and that is refused.
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x00));
    reg().refuseOnce(FrCommand::EnterMode, 0x01);
    m_server->image = "image";
    reg().answer(FrCommand::ReadRegister,
                 addressList("127.0.0.1:" + QByteArray::number(m_server->port())));
    chooseReference(writeFile(QStringLiteral("fw.bin"), "image"));

    startTest();
    // Three prompts in order: the file dialog, the failed mode change and the result. That is why
    // the error is looked up at index 1.
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 3, LongWaitMs);
    QCOMPARE(prompts().prompts().at(1).text,
             QStringLiteral("При смене режима произошла ошибка. ") + frErrorText(0x01));
    QCOMPARE(prompts().last().text, Identical.text);
    QCOMPARE(reg().codes(), (QList<quint8> {FrCommand::DeviceState, FrCommand::EnterMode,
                                            FrCommand::ReadRegister}));
}

void TestDeviceChecks::secondStartWhileDownloadingIsIgnored()
{
    qtkit::KitTimings timings;
    // Three seconds leave time for the second start and for drained() while the download still
    // hangs, and keep the wait for its end short. It has to be set before the download begins.
    timings.downloadTimeoutMs = 3000;
    qtkit::KitTimings::setCurrent(timings);
    m_server->image = "image";
    // The hanging reply is used up by the first request. The next one gets the image from
    // usualReply, so the last start can succeed.
    m_server->script(QStringLiteral("/zunder"), StubHttpReply::hanging());
    const QString address = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    reg().answer(FrCommand::ReadRegister, addressList(address.toLatin1()));
    chooseReference(writeFile(QStringLiteral("fw.bin"), "image"));

    startTest();
    // The second start counts only if the download is really under way, so the test waits until
    // the request has reached the server.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(QStringLiteral("/zunder")), 1, LongWaitMs);
    QCOMPARE(status(), QStringLiteral("Скачиваю файл: http://%1/zunder").arg(address));
    startTest();
    QVERIFY(drained());
    // The last DeviceState comes from drained(). The second start added nothing, or there would be
    // another state query and ReadRegister.
    QCOMPARE(reg().codes(), (QList<quint8> {FrCommand::DeviceState, FrCommand::ReadRegister,
                                            FrCommand::DeviceState}));

    // The hanging download runs out; a start after that runs as usual.
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 2, LongWaitMs);
    QCOMPARE(prompts().last().text, NoFirmware.text);
    startTest();
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 3, LongWaitMs);
    QCOMPARE(prompts().last().text, Identical.text);
    // One request hung and one was served; the ignored start made none.
    QCOMPARE(m_server->requestCount(QStringLiteral("/zunder")), 2);
}

void TestDeviceChecks::connectionTestShowsTheDeviceName_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("text");

    QTest::newRow("latin name") << deviceType("KESSA-F")
                                << QStringLiteral("Найдено устройство: KESSA-F");
    // The register sends names in CP866, one byte per letter. Read as Latin-1 or UTF-8, these
    // bytes would not give the expected text.
    QTest::newRow("cyrillic name") << deviceType(
            QTextCodec::codecForName("CP866")->fromUnicode(QStringLiteral("Касса №1")))
                                   << QStringLiteral("Найдено устройство: Касса №1");
    QTest::newRow("no name") << deviceType(QByteArray()) << QStringLiteral("Найдено устройство: ");
    // Four bytes end before the name's offset of 11. The page has to show an empty name and not
    // read beyond the answer.
    QTest::newRow("short answer") << QByteArray::fromHex("00010203")
                                  << QStringLiteral("Найдено устройство: ");
}

void TestDeviceChecks::connectionTestShowsTheDeviceName()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, text);
    // This state needs no mode change for the connection test, so DeviceType follows the state
    // query directly. The state from init would not do here.
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x00));
    reg().answer(FrCommand::DeviceType, answer);
    TestConnectionButton button;
    QCOMPARE(button.objectName(), QStringLiteral("TestConnectionButton"));
    auto *pushButton = child<QPushButton>(button, "pushButton");
    QCOMPARE(pushButton->text(), QStringLiteral("Проверка соединения"));

    press(button, "pushButton");
    // No file is chosen in the connection tests, so the result is the first prompt.
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 1, LongWaitMs);
    QCOMPARE(prompts().last().icon, QMessageBox::Information);
    QCOMPARE(prompts().last().title, QStringLiteral("Результат"));
    QCOMPARE(prompts().last().text, text);
    // Unlike the firmware test's boxes, this one has no parent widget.
    QVERIFY(!prompts().last().hadParent);
    QCOMPARE(reg().codes(), (QList<quint8> {FrCommand::DeviceState, FrCommand::DeviceType}));
}

void TestDeviceChecks::connectionTestAsksEvenAfterAFailedModeChange()
{
    // In this state the button has to send ExitMode first, and the refusal below makes that fail.
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x02));
    reg().refuseOnce(FrCommand::ExitMode, 0x01);
    reg().answer(FrCommand::DeviceType, deviceType("KESSA-F"));
    TestConnectionButton button;

    press(button, "pushButton");
    // The refused mode change brings the first prompt and the device name the second, so the error
    // does not stop the query.
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 2, LongWaitMs);
    QCOMPARE(prompts().last().text, QStringLiteral("Найдено устройство: KESSA-F"));
    QCOMPARE(reg().codes(),
             (QList<quint8> {FrCommand::DeviceState, FrCommand::ExitMode, FrCommand::DeviceType}));
}

void TestDeviceChecks::connectionTestShowsNothingOnAnError()
{
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x00));
    reg().refuse(FrCommand::DeviceType, FrResult::UnknownCommand);
    TestConnectionButton button;

    press(button, "pushButton");
    QTRY_VERIFY_WITH_TIMEOUT(reg().codes().contains(FrCommand::DeviceType), LongWaitMs);
    QVERIFY(drained());
    // The refusal has been handed out by now, so a prompt for it would already be counted.
    QCOMPARE(prompts().count(), 0);
}

VENTRIX_TEST_MAIN(TestDeviceChecks)
#include "tst_devicechecks.moc"
