// The stand-ins of the road behave as the services they stand in for: the fiscal server's
// register passes the configurator's own checks and its drawer follows the checks, and the
// print service numbers its receipts on, draws them as pictures and says where they are.

#include "support/busobjects.h"
#include "support/fiscalserverstub.h"
#include "support/mosquittobroker.h"
#include "support/printservicestub.h"
#include "support/receiptannouncement.h"
#include "support/receiptfolder.h"
#include "support/receiptimage.h"
#include "support/umaskscope.h"

#include "qtkit/runtimefolder.h"
#include "relayd/relaydqueryhandler.h"
#include "slipprint/printservicesettings.h"
#include "slipprint/textprinterdocument.h"
#include "taxpapers/check.h"
#include "taxpapers/regdata.h"
#include "taxpapers/regnumbervalidator.h"

#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An upper limit for the waits: they end as soon as their condition holds, so a large value costs
// time just when something fails.
constexpr int WaitMs = 10000;

// The permission bits of what is at path, links not followed; -1 when nothing is there.
int modeOf(const QString &path)
{
    struct stat info = {};
    // lstat() and not stat(): a link put in the place of a receipt would otherwise pass with the
    // rights of its target.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type: a regular file has st_mode 0100600, of which 0600 remains. The
    // set-id and sticky bits stay in, so they would show in a comparison.
    return int(info.st_mode & 07777);
}

// A status without "cash" reads as 0, because an invalid QVariant converts to 0.
qint64 cashOf(const FiscalServerStub &server)
{
    return server.cashboxStatus().value(QStringLiteral("cash")).toLongLong();
}

// A check of one position worth total, paid with cash and by card.
QVariantMap checkBody(fiscal::PaymentType type, qint64 total, qint64 cash, qint64 card,
                      const QString &sessionId)
{
    fiscal::Check check;
    check.setCheckType(1);
    check.setType(type);
    fiscal::CheckOperation position;
    position.setItemName(QStringLiteral("Хлеб"));
    position.setPrice(qtkit::FixNumber(100, total));
    // The quantity is one, so the price of the position is also the total of the check.
    position.setQuantity(qtkit::FixNumber(1000, 1000));
    check.addOperation(position);
    // A zero amount adds no payment: a sale by card has no cash entry at all, rather than one of
    // 0.
    if (cash)
        check.addPayment(fiscal::CheckPayment(fiscal::MoneyTypeCash, qtkit::FixNumber(100, cash)));
    if (card) {
        check.addPayment(
                fiscal::CheckPayment(fiscal::MoneyTypeElectronic, qtkit::FixNumber(100, card)));
    }
    QVariantMap body = check.toMap(false, false);
    // value() returns a copy of the nested map, so the session id is added to the copy and the
    // copy put back; changing the copy alone would leave the body without it. The server tells a
    // repeated check by this id.
    QVariantMap document = body.value(QStringLiteral("document")).toMap();
    document.insert(QStringLiteral("sessionId"), sessionId);
    body.insert(QStringLiteral("document"), document);
    return body;
}

// Posts the check as kovar does; the HTTP status, 0 when nothing came back.
int post(FiscalServerStub &server, const QVariantMap &body)
{
    // The account is taken from the server itself, so the client id and the credentials below
    // match what it expects.
    const FiscalServerStub::Account account = server.account();
    QUrl url(QStringLiteral("http://127.0.0.1:%1%2")
                     .arg(server.port())
                     .arg(FiscalServerStub::CHECK_PATH));
    url.setQuery(QUrlQuery {{QStringLiteral("clientid"), account.clientId}});
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Basic authentication: user and password joined by a colon, in UTF-8, then Base64.
    request.setRawHeader(
            "Authorization",
            "Basic " + (account.user + QLatin1Char(':') + account.password).toUtf8().toBase64());
    // The manager owns its replies. It lives until the function returns, so the reply can be
    // waited for and read before that.
    QNetworkAccessManager network;
    QNetworkReply *reply = network.post(
            request, QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact));
    (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, WaitMs);
    // When no answer came within the wait, the attribute is missing and toInt() makes it 0, which
    // no test takes for success.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

// One block with one entry for each printed line; the tests of the picture compare documents by
// their number of lines.
frprint::TextPrinterDocument documentOf(const QStringList &lines)
{
    frprint::DocumentBlock block;
    block.setText(lines);
    frprint::TextPrinterDocument document;
    document.addBlock(block);
    return document;
}

// The print service's settings object as kovar publishes it: the serial printer's model
// and port.
frprint::PrintServiceSettings printerSettings(const QString &model, const QString &port)
{
    qtkit::Rs232PortSettings portSettings;
    portSettings.setPortName(port);
    frprint::Rs232PrinterSettings printer;
    printer.setModel(model);
    printer.setPortSettings(portSettings);
    frprint::PrintServiceSettings settings;
    // The type stays the serial printer for pictures as well: the rows ask for the image printer
    // by writing "png" as the model or the port.
    settings.setPrinterType(frprint::PrintServiceSettings::SerialPrinter);
    settings.setRs232Printer(printer);
    return settings;
}

bool sendToPrint(const frprint::TextPrinterDocument &document)
{
    bus::RelaydQueryHandler handler(QStringLiteral("standins-test"));
    // Without the bus nothing can be sent, so the caller sees false at once instead of a timeout.
    if (!handler.open())
        return false;
    bus::RelaydCommand command;
    command.setName(QStringLiteral("print"));
    command.setParams(document.toMap());
    command.setSender(QStringLiteral("standins-test"));
    // The command is addressed to the print service by its bus name, which the stub has to answer
    // to.
    command.setReciever(frprint::PrintServiceSettings::SERVICE_BUSNAME);
    command.setDateTime(QDateTime::currentDateTime());
    command.genUid();
    // Set by the delivery signal below. It stays true once the command is confirmed, whatever
    // delivery states are reported afterwards. A command that cannot be handed over returns false
    // without a wait.
    bool confirmed = false;
    // Connected before the command goes out, so an early confirmation is not missed.
    QObject::connect(&handler, &bus::RelaydQueryHandler::commandDelivered, &handler,
                     [&confirmed](const QString &, quint64, bus::RelaydDelivery delivery) {
                         confirmed = confirmed || delivery == bus::RelaydDelivery::Confirmed;
                     });
    // The print service confirms what it printed.
    return handler.deliverCommand(command, 1, true)
           && QTest::qWaitFor([&confirmed] { return confirmed; });
}

// Ink means a pixel darker than the middle of the grey scale, so pale edges of smoothed letters
// alone do not count. An empty image has no pixels and gives false.
bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                return true;
        }
    }
    return false;
}

} // namespace

// The first three tests post checks to the fiscal server or look at its register; the others deal
// with the print service, from the numbering of files up to the announcement over a local socket.
// Tests that print start a broker of their own and go through the bus, while the folder, the
// picture and the announcement are also tried directly.
class TestRoadStandIns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registrationNumberPassesTheConfiguratorsCheck();
    void drawerFollowsTheChecks_data();
    void drawerFollowsTheChecks();
    void aCheckSentAgainCountsOnce();

    void receiptNumbersGoOnFromTheFolder_data();
    void receiptNumbersGoOnFromTheFolder();
    void receiptPictureHoldsEveryLine();
    void printerKindDecidesThePicture_data();
    void printerKindDecidesThePicture();
    void receiptsAreTheAccountsAlone_data();
    void receiptsAreTheAccountsAlone();
    void pictureIsAnnouncedByItsPath();
    void announcementWithoutListenerFails();
    void socketOfAnotherAccountIsToldNothing();
};

void TestRoadStandIns::registrationNumberPassesTheConfiguratorsCheck()
{
    fiscal::RegData regData;
    // The sample status goes through the same map conversion that feeds a real RegData, so the
    // fields checked below are the ones a reader of the status would get.
    regData.setBeutyMap(FiscalServerStub::sampleCashboxStatus());
    QVERIFY(fiscal::RegNumberValidator::checkInn(regData.userInn().toLatin1()));
    // The registration number is checked together with the serial and the INN, so changing one of
    // the three in the sample breaks this check unless the number is changed with it.
    QVERIFY(fiscal::RegNumberValidator::check(regData.regNumeber().toLatin1(),
                                              regData.cashBoxSerial().toLongLong(),
                                              regData.userInn().toLatin1()));
}

void TestRoadStandIns::drawerFollowsTheChecks_data()
{
    // The amounts are whole numbers of hundredths: 12000 stands for 120.00. The drawer change is
    // signed, with money paid out negative.
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("cash");
    QTest::addColumn<qint64>("card");
    QTest::addColumn<qint64>("drawerChange");

    QTest::newRow("sale in cash") << int(fiscal::PaymentTypeIncome) << qint64(12000)
                                  << qint64(12000) << qint64(0) << qint64(12000);
    // 20000 is handed over for 12000, so 8000 goes back as change and the drawer gains 12000, not
    // the 20000 of the payment.
    QTest::newRow("sale with change") << int(fiscal::PaymentTypeIncome) << qint64(12000)
                                      << qint64(20000) << qint64(0) << qint64(12000);
    QTest::newRow("sale by card") << int(fiscal::PaymentTypeIncome) << qint64(12000) << qint64(0)
                                  << qint64(12000) << qint64(0);
    // The card's 10000 never enters the drawer; just the 2000 in cash counts.
    QTest::newRow("sale partly in cash") << int(fiscal::PaymentTypeIncome) << qint64(12000)
                                         << qint64(2000) << qint64(10000) << qint64(2000);
    // Returning a sale and making an expense pay money out; returning an expense brings it back
    // in.
    QTest::newRow("return of a sale") << int(fiscal::PaymentTypeIncomeReturn) << qint64(5000)
                                      << qint64(5000) << qint64(0) << qint64(-5000);
    QTest::newRow("expense") << int(fiscal::PaymentTypeExpense) << qint64(3000) << qint64(3000)
                             << qint64(0) << qint64(-3000);
    QTest::newRow("return of an expense") << int(fiscal::PaymentTypeExpenseReturn) << qint64(3000)
                                          << qint64(3000) << qint64(0) << qint64(3000);
}

void TestRoadStandIns::drawerFollowsTheChecks()
{
    QFETCH(int, type);
    QFETCH(qint64, total);
    QFETCH(qint64, cash);
    QFETCH(qint64, card);
    QFETCH(qint64, drawerChange);

    // A new server for each row, so the count of registered checks starts from nothing.
    FiscalServerStub server;
    QVERIFY(server.listen());
    // The drawer need not start empty, so the difference is compared and not the sum.
    const qint64 before = cashOf(server);
    QCOMPARE(post(server,
                  checkBody(fiscal::PaymentType(type), total, cash, card, QStringLiteral("s-1"))),
             200);
    QCOMPARE(server.registeredChecks().size(), 1);
    QCOMPARE(cashOf(server), before + drawerChange);
}

void TestRoadStandIns::aCheckSentAgainCountsOnce()
{
    FiscalServerStub server;
    QVERIFY(server.listen());
    const qint64 before = cashOf(server);
    const QVariantMap body
            = checkBody(fiscal::PaymentTypeIncome, 5000, 5000, 0, QStringLiteral("again"));
    // The same body with the same session id is posted twice. The repeat is answered with 200 as
    // well, so a sender that lost the first answer is not told of a failure, but the drawer grows
    // by 5000 once.
    QCOMPARE(post(server, body), 200);
    QCOMPARE(post(server, body), 200);
    QCOMPARE(cashOf(server), before + 5000);
}

// The next number is the highest one present plus one, neither the count of files nor the first
// gap: 2, 7 and 3 give 8. Pictures and texts share one sequence, so 0005.png leads to 0006. Names
// with another prefix or without a number are passed over, so notes-0009.txt does not raise the
// result above 3.
void TestRoadStandIns::receiptNumbersGoOnFromTheFolder_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("next");

    QTest::newRow("empty") << QStringList() << QStringLiteral("receipt-0001.txt");
    QTest::newRow("after the highest")
            << QStringList {QStringLiteral("receipt-0002.txt"), QStringLiteral("receipt-0007.txt"),
                            QStringLiteral("receipt-0003.txt")}
            << QStringLiteral("receipt-0008.txt");
    QTest::newRow("a picture counts too")
            << QStringList {QStringLiteral("receipt-0004.txt"), QStringLiteral("receipt-0005.png")}
            << QStringLiteral("receipt-0006.txt");
    QTest::newRow("other files do not")
            << QStringList {QStringLiteral("notes-0009.txt"), QStringLiteral("receipt-x.txt"),
                            QStringLiteral("receipt-0002.txt")}
            << QStringLiteral("receipt-0003.txt");
}

void TestRoadStandIns::receiptNumbersGoOnFromTheFolder()
{
    QFETCH(QStringList, present);
    QFETCH(QString, next);

    QTemporaryDir dir;
    for (const QString &name : present) {
        // The files stay empty; the rows differ in names alone.
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Created after the files, so the folder object finds them already there.
    ReceiptFolder folder(dir.path());
    // Asking for a name does not use it up: until takeNumber() is called, the text and the picture
    // get the same number.
    QCOMPARE(QFileInfo(folder.nextFile(QStringLiteral("txt"))).fileName(), next);
    // The picture of a receipt takes the number of its text.
    QCOMPARE(QFileInfo(folder.nextFile(QStringLiteral("png"))).completeBaseName(),
             QFileInfo(next).completeBaseName());
    folder.takeNumber();
    // No file was written in between, so it is takeNumber() that moves the count on. Comparing the
    // names as strings works because the numbers are padded with zeros: "receipt-0002.txt" sorts
    // after "receipt-0001.txt".
    QVERIFY(QFileInfo(folder.nextFile(QStringLiteral("txt"))).fileName() > next);
}

void TestRoadStandIns::receiptPictureHoldsEveryLine()
{
    // The trailing underscores are there because short and long are keywords.
    const QImage short_ = receiptImage(documentOf({QStringLiteral("ИТОГ =120.00")}));
    const QImage long_ = receiptImage(
            documentOf({QStringLiteral("ООО \"РОМАШКА\""), QStringLiteral("Хлеб 1 x 120.00"),
                        QStringLiteral("ИТОГ =120.00")}));
    QVERIFY(!short_.isNull());
    QVERIFY(hasInk(short_));
    // More lines have to make the picture taller. The width may stay the same, so it is just not
    // allowed to shrink.
    QVERIFY(long_.height() > short_.height());
    QVERIFY(long_.width() >= short_.width());
    // White paper around the text.
    QCOMPARE(qGray(long_.pixel(0, 0)), 255);
}

// The rows fix an order of precedence. A model decides first: "tmt20" gives no picture even on the
// port "png". Without a model the port decides. The choice made before any settings arrive counts
// just as long as there are none: the last row starts with the image printer and ends without a
// picture.
void TestRoadStandIns::printerKindDecidesThePicture_data()
{
    QTest::addColumn<bool>("imagePrinterFirst");
    QTest::addColumn<bool>("settingsGiven");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("picture");

    QTest::newRow("no settings, no printer") << false << false << QString() << QString() << false;
    QTest::newRow("no settings, the image printer")
            << true << false << QString() << QString() << true;
    QTest::newRow("the image model") << false << true << "png"
                                     << "ttyS0" << true;
    QTest::newRow("a serial model") << true << true << "tmt20"
                                    << "png" << false;
    QTest::newRow("no model, the image port") << false << true << QString() << "png" << true;
    QTest::newRow("no model, a serial port") << true << true << QString() << "ttyS0" << false;
}

void TestRoadStandIns::printerKindDecidesThePicture()
{
    QFETCH(bool, imagePrinterFirst);
    QFETCH(bool, settingsGiven);
    QFETCH(QString, model);
    QFETCH(QString, port);
    QFETCH(bool, picture);

    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QLocalServer listener;
    // The process id in the name keeps test runs side by side from listening on the same socket.
    const QString socketName
            = QStringLiteral("receiptFile-kind-%1").arg(QCoreApplication::applicationPid());
    // The listener is up before anything is printed, because an announcement without one fails.
    QVERIFY(listener.listen(qtkit::RuntimeFolder::filePath(socketName)));
    QTemporaryDir receipts;
    PrintServiceStub printService(receipts.path());
    printService.setReceiptFileServer(socketName);
    // Set before start(), like the name of the socket, so the service has both before its first
    // document.
    printService.setImagePrinterFirst(imagePrinterFirst);
    QSignalSpy settingsChanged(&printService, &PrintServiceStub::settingsChanged);
    QVERIFY(printService.start());
    // The service has to be on the bus before the settings and the document are sent to it.
    QTRY_VERIFY_WITH_TIMEOUT(printService.isOpen(), WaitMs);
    if (settingsGiven) {
        const frprint::PrintServiceSettings settings = printerSettings(model, port);
        QVERIFY(publishBusObject(settings.toBusObject(QStringLiteral("zunder")),
                                 QStringLiteral("standins-test")));
        // Waits until the service has taken the settings. Otherwise the document could be printed
        // under the old choice and the row would check the wrong printer.
        QTRY_COMPARE_WITH_TIMEOUT(settingsChanged.count(), 1, WaitMs);
    }

    QSignalSpy printed(&printService, &PrintServiceStub::documentPrinted);
    QVERIFY(sendToPrint(documentOf({QStringLiteral("ИТОГ =120.00")})));
    QTRY_COMPARE_WITH_TIMEOUT(printed.count(), 1, WaitMs);
    // The list is compared in both cases, so a picture drawn for a serial printer fails the row
    // too.
    QCOMPARE(printService.receiptImages().size(), picture ? 1 : 0);
    if (picture) {
        QCOMPARE(QFileInfo(printService.receiptImages().first()).fileName(),
                 QStringLiteral("receipt-0001.png"));
        // The file has to load as an image; a file with the right name alone is not enough.
        QVERIFY(!QImage(printService.receiptImages().first()).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(listener.hasPendingConnections(), WaitMs);
    }
}

void TestRoadStandIns::receiptsAreTheAccountsAlone_data()
{
    QTest::addColumn<bool>("folderThere");
    // Octal permission bits, in the form modeOf() returns them.
    QTest::addColumn<int>("folderMode");

    // ~/receipts made by the stand-in, with a parent it makes too.
    QTest::newRow("folder made") << false << 0700;
    // A folder the user chose and opened to others keeps its rights.
    QTest::newRow("folder there already") << true << 0755;
}

// What was sold is the running account's business alone: the receipts and their pictures,
// and a folder the stand-in makes for them, whatever the umask, as kovar keeps its own.
void TestRoadStandIns::receiptsAreTheAccountsAlone()
{
    QFETCH(bool, folderThere);
    QFETCH(int, folderMode);
    const UmaskScope umask(022);
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QTemporaryDir home;
    const QString parent = home.filePath(QStringLiteral("shop"));
    const QString folder = parent + QStringLiteral("/receipts");
    if (folderThere) {
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    }
    PrintServiceStub printService(folder);
    // Nobody listens there: no ventrix of this account is told of the test's receipt.
    printService.setReceiptFileServer(
            QStringLiteral("receiptFile-alone-%1").arg(QCoreApplication::applicationPid()));
    printService.setImagePrinterFirst(true);
    QVERIFY(printService.start());
    QTRY_VERIFY_WITH_TIMEOUT(printService.isOpen(), WaitMs);
    // Waits for the picture and not for the printed text, since both files are examined below.
    QSignalSpy drawn(&printService, &PrintServiceStub::imageDrawn);
    QVERIFY(sendToPrint(documentOf({QStringLiteral("ИТОГ =120.00")})));
    QTRY_COMPARE_WITH_TIMEOUT(drawn.count(), 1, WaitMs);

    // Compared after printing, so a service that tightened the rights of a folder already there
    // would be noticed as well.
    QCOMPARE(modeOf(folder), folderMode);
    if (!folderThere)
        QCOMPARE(modeOf(parent), 0700);
    // Hidden files are listed too, so a temporary file left behind under a dotted name would fail
    // the comparison.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // entryList() sorts by name, which puts .png before .txt. The outer parentheses keep the macro
    // from splitting the list at its comma.
    QCOMPARE(files, (QStringList {QStringLiteral("receipt-0001.png"),
                                  QStringLiteral("receipt-0001.txt")}));
    for (const QString &file : files)
        QCOMPARE(modeOf(QDir(folder).filePath(file)), 0600);
}

void TestRoadStandIns::pictureIsAnnouncedByItsPath()
{
    QLocalServer listener;
    const QString name
            = QStringLiteral("receiptFile-test-%1").arg(QCoreApplication::applicationPid());
    // Where the configurator listens: in this account's runtime folder.
    QVERIFY(listener.listen(qtkit::RuntimeFolder::filePath(name)));
    QByteArray received;
    // The socket is captured by value in the inner lambda, because the variable is gone when the
    // data arrives. The bytes are appended, since one path may come in several pieces.
    connect(&listener, &QLocalServer::newConnection, this, [&] {
        QLocalSocket *socket = listener.nextPendingConnection();
        connect(socket, &QLocalSocket::readyRead, this,
                [&, socket] { received += socket->readAll(); });
    });
    // The Cyrillic folder shows that the path travels as UTF-8.
    const QString path = QStringLiteral("/tmp/чеки/receipt-0001.png");
    QVERIFY(announceReceiptFile(name, path));
    // Retried until the whole path is there; a part of it simply compares unequal and the wait
    // goes on.
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(received), path, WaitMs);
}

void TestRoadStandIns::announcementWithoutListenerFails()
{
    // The name holds this process's id and no server was opened for it, so the connection has
    // nothing to reach and the caller has to be told.
    QVERIFY(!announceReceiptFile(
            QStringLiteral("receiptFile-nobody-%1").arg(QCoreApplication::applicationPid()),
            QStringLiteral("/tmp/receipt-0001.png")));
}

// Only root could have put it in the account's runtime folder; nothing goes to it.
void TestRoadStandIns::socketOfAnotherAccountIsToldNothing()
{
    const passwd *nobody = ::getpwnam("nobody");
    // Changing the owner needs root, and the account may not exist on this system; in either case
    // the test is skipped and not failed.
    if (::geteuid() != 0 || !nobody)
        QSKIP("Giving a socket to another account takes root and the account nobody");
    QLocalServer listener;
    const QString name
            = QStringLiteral("receiptFile-other-%1").arg(QCoreApplication::applicationPid());
    const QString path = qtkit::RuntimeFolder::filePath(name);
    QVERIFY(listener.listen(path));
    // Gives away the socket file itself. The listener stays open, so a refusal below comes from
    // the owner and not from a missing listener.
    QCOMPARE(::lchown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    QVERIFY(!announceReceiptFile(name, QStringLiteral("/tmp/receipt-0001.png")));
    // A connection that was made waits in the system until the listener takes it.
    QVERIFY(!listener.waitForNewConnection(0));
}

// Takes the place of QTEST_MAIN, which would put the application on the stack and destroy it when
// main ends.
int main(int argc, char **argv)
{
    // The pictures need fonts, so a GUI application. It lives until the process ends, as
    // the configurator's does: Qt's offscreen platform loses its screen when the
    // application is destroyed, which the leak check would take for ours.
    new QGuiApplication(argc, argv);
    // Created after the application, which the event loops and timers of the tests need.
    TestRoadStandIns test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_roadstandins.moc"
