// The fiscal-server group of the operating-mode box against the loopback processing server
// and the bus: what each answer of the fiscal-server manager leaves in "settings.zunder" and
// on the screen, that nothing is written without a successful read first, and that the
// cashier's password stays out of every log line.

#include "zundersettingsobject.h"

#include "support/fakeservicesmanager.h"
#include "support/fulldiskprofile.h"
#include "support/jsontrip.h"
#include "support/logcapture.h"
#include "support/pageinput.h"
#include "support/processingserverstub.h"
#include "support/promptrecorder.h"
#include "support/testcertificates.h"
#include "support/ventrixtestroot.h"
#include "support/zunderbusrig.h"
#include "support/zunderwaits.h"

#include "settings/zunderconfig.h"
#include "widgets/localservices/vemomodewidget.h"

#include "qtsolutions/servicetimings.h"
#include "tillbase/processingsrvaccessmgr.h"
#include "tillbase/tillbaseconfig.h"
#include "tillbase/tilltimings.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QtTest>

#include <memory>

using ventrixtest::child;
using ventrixtest::press;
using ventrixtest::typeInto;

namespace {

// Far beyond any request: the manager's own time-out ends each one before.
constexpr int AnswerWaitMs = 60000;
// The time-out row of managerAnswers expects its message to say "за 1 с" for these 500 ms, so a
// new value here may need a new text there.
constexpr int ShortRequestTimeoutMs = 500;

// The time-out and certificate rows spell this address out in their expected texts, so a change
// here must be made there too.
const QString Loopback = QStringLiteral("127.0.0.1");
// Title of the errors that the fiscal-server manager reports. Trouble with reading or keeping the
// settings themselves comes under another title, "Настройки связи с ФС", which lets the tests tell
// the two apart.
const QString ErrorTitle = QStringLiteral("Ошибка получения настроек к ФС");

// Replaces the current timings for the whole process, with all other values at their defaults;
// cleanup() puts the defaults back. managerAnswers calls it when the Box already exists, so the
// row relies on the limit being looked up no earlier than the request.
void shortenRequestTimeout()
{
    till::TillTimings timings;
    timings.requestTimeoutMs = ShortRequestTimeoutMs;
    till::TillTimings::setCurrent(timings);
}

// What the bus holds before each test: an earlier account and keys of other pages.
QVariantMap earlierSettings()
{
    // The first two keys belong to other pages and must survive a save. The INN and the endpoint
    // differ from those in the rows, so a key that was not replaced or removed shows up in the
    // comparison. Only the global half of fsSettings is given, so the label reads "не задан" for
    // the local network and "old.example.com:443" for the internet.
    return {{QStringLiteral("hostRs"), QStringLiteral("COM21")},
            {QStringLiteral("autoCloseCycle"), true},
            {QStringLiteral("remoteCashier"), QStringLiteral("earlier")},
            {QStringLiteral("remoteCashierPsw"), QStringLiteral("earlier-secret")},
            {QStringLiteral("fsClientId"), QStringLiteral("client-1")},
            {QStringLiteral("remoteInn"), QStringLiteral("500100732259")},
            {QStringLiteral("fsSettings"),
             QVariantMap {{QStringLiteral("globalIP"), QStringLiteral("old.example.com")},
                          {QStringLiteral("globalPort"), 443}}}};
}

// The three keys that a successful save takes from what was typed, not from the server's answer.
// The map comes by value, so the caller's copy stays as it was and calls can be nested with
// with().
QVariantMap withAccount(QVariantMap settings, const ProcessingServerStub::Account &account)
{
    settings.insert(QStringLiteral("remoteCashier"), account.login);
    settings.insert(QStringLiteral("remoteCashierPsw"), account.password);
    settings.insert(QStringLiteral("fsClientId"), account.ownSerial);
    return settings;
}

// Gives a changed copy of the settings: a value sets the key, a default-made QVariant() takes the
// key out.
QVariantMap with(QVariantMap settings, const QString &key, const QVariant &value)
{
    // The test is isValid() and not isNull(), because the rows need both outcomes: QVariant() is
    // invalid and removes the key, while QVariant::fromValue(nullptr) is valid and is stored as a
    // null under the key.
    if (value.isValid())
        settings.insert(key, value);
    else
        settings.remove(key);
    return settings;
}

// The label's exact rich text, line breaks included. Values are put in as they are, so a caller
// that expects markup to be shown as text must pass it escaped already. The three-argument arg()
// fills all places in one pass, so a "%2" inside the ID would not be taken for a place.
QString infoText(const QString &clientId, const QString &local, const QString &global)
{
    return QStringLiteral("<div><b>ID: </b>%1</div>\n<div><b>Локальная сеть: </b>%2</div>\n"
                          "<div><b>Через интернет: </b>%3</div>")
            .arg(clientId, local, global);
}

// Puts one of the built-in queue templates where the configuration looks for the services queue,
// which decides the mode that the box shows. It has to run before the widget is made.
bool writeQueue(const QString &queueTemplate)
{
    // Nothing is opened by these two constructors; the chain below does it in order and stops at
    // the first failure. The folder must exist before the queue is opened, and an empty template
    // counts as a failure because write() must return more than 0. Without commit() a QSaveFile
    // drops its temporary file and the old queue stays.
    QFile source(queueTemplate);
    QSaveFile queue(ZunderConfig().servicesQueuePath());
    return source.open(QIODevice::ReadOnly)
           && QDir().mkpath(QFileInfo(queue.fileName()).absolutePath())
           && queue.open(QIODevice::WriteOnly) && queue.write(source.readAll()) > 0
           && queue.commit();
}

// The operating-mode widget on the screen together with the manager that it talks to the
// processing server through. Tests use it in the order of a user: build it, give the manager its
// CA certificate where TLS is used, enter() an account, then apply().
struct Box
{
    Box()
    {
        // Laid out as the user sees it, so that a click lands on its button.
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The manager is found by its type among the widget's children, so it belongs to the
        // widget and the pointer is good for as long as the box is.
        manager = box.findChild<taxgate::ProcessingSrvAccessMgr *>();
        QVERIFY(manager);
    }

    // Leaves the fields with unsaved typing, so a later press of "pbReload" asks before it
    // overwrites them. A test that reloads after this has to queue an answer to that question
    // first.
    void enter(const ProcessingServerStub::Account &account)
    {
        typeInto(child<QLineEdit>(box, "leCashier"), account.login);
        typeInto(child<QLineEdit>(box, "leCashierPassword"), account.password);
        typeInto(child<QLineEdit>(box, "leClientId"), account.ownSerial);
    }

    // Presses "Сохранить" and waits until the manager's answer has been handled.
    bool apply()
    {
        // Both spies are set up before the click, so an answer that comes while the click is still
        // being handled is counted too. They are connected after the widget's own slots, which
        // were connected in its constructor.
        QSignalSpy loaded(manager, &taxgate::ProcessingSrvAccessMgr::settingsDataLoaded);
        QSignalSpy failed(manager, &taxgate::ProcessingSrvAccessMgr::error);
        press(box, "pbApply");
        // The box's slots run before the spies hear of the signal.
        return QTest::qWaitFor([&] { return loaded.count() + failed.count() > 0; }, AnswerWaitMs)
               && loaded.count() + failed.count() == 1;
    }

    QString field(const char *name) const { return child<QLineEdit>(box, name)->text(); }
    QString info() const { return child<QLabel>(box, "lFsInfo")->text(); }

    VemoModeWidget box;
    taxgate::ProcessingSrvAccessMgr *manager = nullptr;
};

} // namespace

// The bus, the certificates and the fake services manager serve the whole run, while init()
// rewrites the queue, the settings on the bus and the list of prompts, so each test starts from
// the same state. Tests that need a server make their own and point the configuration at it before
// they build a Box.
class TestFsServerSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void managerAnswers_data();
    void managerAnswers();
    void reloadShowsTheStoredSettings_data();
    void reloadShowsTheStoredSettings();
    void failedReadKeepsTheFieldsAndWritesNothing();
    void sessionThatCannotBeKeptIsTold();
    void plainHttpWarnedOnce();
    void switchIntoFiscalServerModeShowsTheSettings();
    void typingInAFieldShowsTheSaveButton_data();
    void typingInAFieldShowsTheSaveButton();

private:
    void pointServerLink(const ProcessingServerStub &server, const QString &scheme);

    ZunderBusRig m_bus;
    TestCertificates m_certificates;
    std::unique_ptr<FakeServicesManager> m_manager;
};

void TestFsServerSettings::initTestCase()
{
    // A stopping service is looked at every 5 ms, which keeps the tests short. Unlike the till
    // timings, this value is set once and stays for all tests.
    ServiceTimings serviceTimings;
    serviceTimings.stopPollIntervalMs = 5;
    ServiceTimings::setCurrent(serviceTimings);
    m_manager = std::make_unique<FakeServicesManager>(QStringLiteral("svcwarden"));
    QVERIFY2(m_certificates.generate(), qPrintable(m_certificates.errorString()));
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

void TestFsServerSettings::init()
{
    // The tests compare absolute numbers of prompts, so none may be left over from the test
    // before.
    ventrixtest::prompts().clear();
    m_manager->setState(FakeServicesManager::State());
    // The group is shown in the fiscal-server mode.
    QVERIFY(writeQueue(QStringLiteral(":/srv/linux_fsrv.queue")));
    // put() replaces the whole content and does not merge: the "nothing stored" row puts an empty
    // map after this one and then expects empty fields.
    QVERIFY(zundersettings::put(earlierSettings()));
}

void TestFsServerSettings::cleanup()
{
    // This is the file that pointServerLink() writes. The result is not checked, since some tests
    // never set a link and may leave no file to remove.
    QFile::remove(till::TillbaseConfig().filePath());
    till::TillTimings::setCurrent(till::TillTimings());
}

// Writes the link into the configuration file that the manager's side reads. The server must be
// listening already, because its port is known only then.
void TestFsServerSettings::pointServerLink(const ProcessingServerStub &server,
                                           const QString &scheme)
{
    till::TillbaseConfig config;
    config.setServerHost(Loopback);
    config.setServerPort(server.port());
    config.setServerHttpScheme(scheme);
}

// Three columns switch the course of the test by being empty or default: an empty config keeps the
// stub's own, a usual reply is not scripted, and an empty stored map means that an error is
// expected.
void TestFsServerSettings::managerAnswers_data()
{
    QTest::addColumn<QVariantMap>("config");
    // Null: the usual answer.
    QTest::addColumn<StubHttpReply>("reply");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("password");
    // What the bus holds afterwards; empty: the group stores nothing and reports an error.
    QTest::addColumn<QVariantMap>("stored");
    // The error's text, %1 the server's port; a prefix when it ends in a blank.
    QTest::addColumn<QString>("error");
    // What the information label shows afterwards.
    QTest::addColumn<QString>("info");

    const ProcessingServerStub::Account account = ProcessingServerStub::sampleAccount();
    // The account is already the new one here, but remoteInn and fsSettings are still the earlier
    // ones. Each successful row has to say what becomes of both.
    const QVariantMap saved = withAccount(earlierSettings(), account);
    // A server entry that has a name and no connection parameters.
    const QVariantMap bare {{QStringLiteral("name"), QStringLiteral("kkm-1")}};
    const StubHttpReply usual;
    const QVariantMap nothing;
    const QString noEndpoints
            = infoText(account.ownSerial, QStringLiteral("не задан"), QStringLiteral("не задан"));

    // The answer brings two INNs and a full set of parameters. Both earlier values are replaced,
    // and hostRs and autoCloseCycle must come through untouched.
    QTest::newRow("two INNs: the first is stored")
            << ProcessingServerStub::sampleConfig() << usual << true << account.password
            << with(with(saved, QStringLiteral("remoteInn"), QStringLiteral("7707083893")),
                    QStringLiteral("fsSettings"), ProcessingServerStub::sampleConnectionParams())
            << QString()
            << infoText(account.ownSerial, QStringLiteral("192.168.10.5:8080"),
                        QStringLiteral("fs.example.com:443"));
    // Empty lists are an answer too, not a failure: the earlier INN and endpoint must not outlive
    // it, so the keys disappear and the label keeps only the ID.
    QTest::newRow("no INN and no server: both keys go")
            << ProcessingServerStub::configOf({}, {}) << usual << true << account.password
            << with(with(saved, QStringLiteral("remoteInn"), QVariant()),
                    QStringLiteral("fsSettings"), QVariant())
            << QString() << noEndpoints;
    // Differs from the row above in what is stored: there is a server, so fsSettings stays as a
    // key with a null value instead of being removed. On the screen both cases look the same.
    QTest::newRow("server without connection parameters")
            << ProcessingServerStub::configOf({QStringLiteral("7704211201")}, {bare}) << usual
            << true << account.password
            << with(with(saved, QStringLiteral("remoteInn"), QStringLiteral("7704211201")),
                    QStringLiteral("fsSettings"), QVariant::fromValue(nullptr))
            << QString() << noEndpoints;
    // With no text in the server's failure the user gets a general phrase; the next row shows that
    // a text, when there is one, is passed on unchanged.
    QTest::newRow("error without text")
            << nothing << ProcessingServerStub::failure(500, 17) << true << account.password
            << QVariantMap() << QStringLiteral("Весьма странная ошибка") << QString();
    QTest::newRow("error with text")
            << nothing
            << ProcessingServerStub::failure(500, 17,
                                             QStringLiteral("Учётная запись заблокирована"))
            << true << account.password << QVariantMap()
            << QStringLiteral("Учётная запись заблокирована") << QString();
    // The reply is the usual one, so it is the stub's own check of the account that refuses. The
    // "ё" takes the password out of ASCII, which also puts the later search for its UTF-8 bytes to
    // use.
    QTest::newRow("wrong password")
            << nothing << usual << true << QStringLiteral("wrong ё") << QVariantMap()
            << QStringLiteral("Неверный логин или пароль") << QString();
    QTest::newRow("time-out") << nothing << StubHttpReply::hanging() << true << account.password
                              << QVariantMap()
                              << QStringLiteral("Сервер 127.0.0.1:%1 не ответил за 1 с")
                              << QString();
    // The server shows a certificate that the CA given to the manager does not vouch for. The
    // reason after the colon is left open, so the text ends in a blank and only its beginning is
    // compared.
    QTest::newRow("refused certificate")
            << nothing << usual << false << account.password << QVariantMap()
            << QStringLiteral("Сертификат сервера 127.0.0.1:%1 не принят: ") << QString();
}

void TestFsServerSettings::managerAnswers()
{
    QFETCH(QVariantMap, config);
    QFETCH(StubHttpReply, reply);
    QFETCH(bool, trusted);
    QFETCH(QString, password);
    QFETCH(QVariantMap, stored);
    QFETCH(QString, error);
    QFETCH(QString, info);

    ProcessingServerStub server;
    QVERIFY2(trusted ? server.listenTls(m_certificates.serverCertificate(),
                                        m_certificates.serverKey())
                     : server.listenTls(m_certificates.untrustedCertificate(),
                                        m_certificates.untrustedKey()),
             qPrintable(server.errorString()));
    if (!config.isEmpty())
        server.setConfig(config);
    // Only a reply that differs from a plain 200 is scripted. Scripting the usual one as well
    // would bypass the answer that the stub builds from its config and its check of the account.
    if (reply.kind != StubHttpReply::Answer || reply.status != 200)
        server.script(ProcessingServerStub::CONFIG_PATH, reply);
    pointServerLink(server, QStringLiteral("https"));
    // Kept for its uid: after an error the object on the bus must be the very same one, not merely
    // one with equal content.
    const bus::RelaydObject before = zundersettings::stored();

    // Made before the Box, so that lines logged while the widget is built are searched for the
    // password as well.
    LogCapture log;
    Box page;
    page.manager->setCaCertificatesForTest({m_certificates.caCertificate()});
    if (reply.kind == StubHttpReply::Hang)
        shortenRequestTimeout();
    ProcessingServerStub::Account typed = ProcessingServerStub::sampleAccount();
    typed.password = password;
    page.enter(typed);
    QVERIFY(page.apply());

    PromptRecorder &prompts = ventrixtest::prompts();
    if (stored.isEmpty()) {
        QCOMPARE(prompts.count(), 1);
        QCOMPARE(prompts.last().icon, QMessageBox::Critical);
        QCOMPARE(prompts.last().title, ErrorTitle);
        const QString expected
                = error.contains(QLatin1String("%1")) ? error.arg(server.port()) : error;
        if (expected.endsWith(QLatin1Char(' ')))
            QVERIFY2(prompts.last().text.startsWith(expected), qPrintable(prompts.last().text));
        else
            QCOMPARE(prompts.last().text, expected);
        QCOMPARE(zundersettings::stored().uid(), before.uid());
    } else {
        QCOMPARE(prompts.count(), 0);
        // The stored content has been through JSON, where numbers and nulls may change their
        // variant type. The expected map makes the same trip, otherwise an int port could fail to
        // match an equal number.
        QCOMPARE(zundersettings::storedContent(), throughJson(stored));
    }
    // After an error the typing stays for another try; after a save the bus holds it.
    QCOMPARE(page.field("leCashier"), typed.login);
    QCOMPARE(page.field("leCashierPassword"), typed.password);
    QCOMPARE(page.field("leClientId"), typed.ownSerial);
    // A new Box has an empty label, and after an error it must still be empty: the ID is shown
    // only once the settings were saved.
    QCOMPARE(page.info(), info);
    for (const QString &line : log.messages())
        QVERIFY2(!line.contains(password), qPrintable(line));
    // The account may go to the bus but not into the till configuration. The file has to open, or
    // the check below would pass on a file that is not there.
    QFile file(till::TillbaseConfig().filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(password.toUtf8()));
}

void TestFsServerSettings::reloadShowsTheStoredSettings_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("info");

    const QVariantMap endpoints {{QStringLiteral("localIP"), QStringLiteral("192.168.10.5")},
                                 {QStringLiteral("localPort"), 8080},
                                 {QStringLiteral("globalIP"), QStringLiteral("fs.example.com")},
                                 {QStringLiteral("globalPort"), 443}};
    const QVariantMap account {{QStringLiteral("remoteCashier"), QStringLiteral("кассир")},
                               {QStringLiteral("remoteCashierPsw"), QStringLiteral("Pa55 ё")},
                               {QStringLiteral("fsClientId"), QStringLiteral("client-42")}};
    const QStringList accountFields {QStringLiteral("кассир"), QStringLiteral("Pa55 ё"),
                                     QStringLiteral("client-42")};

    QTest::newRow("account and endpoints")
            << with(account, QStringLiteral("fsSettings"), endpoints) << accountFields
            << infoText(QStringLiteral("client-42"), QStringLiteral("192.168.10.5:8080"),
                        QStringLiteral("fs.example.com:443"));
    // An endpoint that kovar cannot use says what it lacks.
    QTest::newRow("no endpoints") << account << accountFields
                                  << infoText(QStringLiteral("client-42"),
                                              QStringLiteral("не задан"),
                                              QStringLiteral("не задан"));
    // Text that reads as a number is a good port, so "8080" without a host leaves only the address
    // missing. "https" gives no port, and with no host either the whole endpoint counts as not
    // set.
    QTest::newRow("ports as text, or not numbers")
            << with(account, QStringLiteral("fsSettings"),
                    QVariantMap {{QStringLiteral("localPort"), QStringLiteral("8080")},
                                 {QStringLiteral("globalPort"), QStringLiteral("https")}})
            << accountFields
            << infoText(QStringLiteral("client-42"), QStringLiteral("адрес не задан, порт 8080"),
                        QStringLiteral("не задан"));
    // A host of blanks is no host and port 0 is no port. The local endpoint therefore has neither
    // half, while the global one keeps its host and names the missing port.
    QTest::newRow("blank host, or host without a port")
            << with(account, QStringLiteral("fsSettings"),
                    QVariantMap {{QStringLiteral("localIP"), QStringLiteral("  ")},
                                 {QStringLiteral("globalIP"), QStringLiteral("fs.example.com")},
                                 {QStringLiteral("globalPort"), 0}})
            << accountFields
            << infoText(QStringLiteral("client-42"), QStringLiteral("не задан"),
                        QStringLiteral("fs.example.com, порт не задан"));
    // The same ID is expected in two forms: raw in the line edit, which shows plain text, and
    // escaped in the label, which would otherwise render it as markup.
    QTest::newRow("markup shown as text")
            << with(with(account, QStringLiteral("fsClientId"), QStringLiteral("<b>a&b</b>")),
                    QStringLiteral("fsSettings"),
                    QVariantMap {{QStringLiteral("localIP"), QStringLiteral("<img src=x>")}})
            << QStringList {QStringLiteral("кассир"), QStringLiteral("Pa55 ё"),
                            QStringLiteral("<b>a&b</b>")}
            << infoText(QStringLiteral("&lt;b&gt;a&amp;b&lt;/b&gt;"),
                        QStringLiteral("&lt;img src=x&gt;, порт не задан"),
                        QStringLiteral("не задан"));
    QTest::newRow("nothing stored")
            << QVariantMap() << QStringList {QString(), QString(), QString()}
            << infoText(QString(), QStringLiteral("не задан"), QStringLiteral("не задан"));
}

void TestFsServerSettings::reloadShowsTheStoredSettings()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QStringList, fields);
    QFETCH(QString, info);
    // Takes the place of what init() stored, before the widget exists.
    QVERIFY(zundersettings::put(settings));
    Box page;
    QVERIFY(!child<QGroupBox>(page.box, "gbFsSettings")->isHidden());
    // Building the widget loads nothing in this mode; the label and the fields are filled by the
    // reload below.
    QVERIFY(page.info().isEmpty());
    page.enter({QStringLiteral("typed"), QStringLiteral("typed"), QStringLiteral("typed")});

    // Over what was typed and not saved, the load asks first; "Нет" would keep it.
    ventrixtest::prompts().answerNext(QMessageBox::Yes);
    press(page.box, "pbReload");
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().icon, QMessageBox::Question);
    // The default is the choice that loses nothing: Enter pressed without reading keeps the
    // typing.
    QCOMPARE(ventrixtest::prompts().last().defaultButton, QMessageBox::No);
    QCOMPARE(page.field("leCashier"), fields.at(0));
    QCOMPARE(page.field("leCashierPassword"), fields.at(1));
    QCOMPARE(page.field("leClientId"), fields.at(2));
    QCOMPARE(page.info(), info);
    // The password shows masked.
    auto *passwordField = child<QLineEdit>(page.box, "leCashierPassword");
    QCOMPARE(passwordField->echoMode(), QLineEdit::Password);
    // An empty password is left out, because every string contains the empty one and the check
    // would fail for the "nothing stored" row.
    QVERIFY(fields.at(1).isEmpty() || !passwordField->displayText().contains(fields.at(1)));
}

void TestFsServerSettings::failedReadKeepsTheFieldsAndWritesNothing()
{
    ProcessingServerStub server;
    QVERIFY2(server.listenTls(m_certificates.serverCertificate(), m_certificates.serverKey()),
             qPrintable(server.errorString()));
    pointServerLink(server, QStringLiteral("https"));
    const bus::RelaydObject before = zundersettings::stored();
    Box page;
    page.manager->setCaCertificatesForTest({m_certificates.caCertificate()});
    const ProcessingServerStub::Account account = ProcessingServerStub::sampleAccount();
    page.enter(account);

    // A broker that hangs answers no read; a write would reach it once it is back.
    m_bus.broker.pause();
    // Carried out of the block so that it is checked only after the broker runs again. A QVERIFY
    // inside would return from the test at once and leave the broker paused for the tests that
    // follow.
    bool applied = false;
    PromptRecorder &prompts = ventrixtest::prompts();
    {
        // The shorter waits are meant for this block alone, where both the reload and the save
        // wait for a silent broker.
        const ZunderWaits silence(ZunderWaits::SilenceMs, ZunderWaits::CommandsAndObjects);
        // Over the account typed.
        prompts.answerNext(QMessageBox::Yes);
        press(page.box, "pbReload");
        // The processing server is still reachable, so the manager gets its answer; it is the
        // reading of the bus settings before the save that fails.
        applied = page.apply();
    }
    m_bus.broker.resume();
    QVERIFY(applied);

    // The failed load is said, with the button that tries again, and so is the save that
    // needed the settings.
    QCOMPARE(prompts.count(), 3);
    // The order is the question about the typed account, then the failed load, then the failed
    // save. The question has no part in the title check, hence mid(1).
    QCOMPARE(prompts.prompts().first().icon, QMessageBox::Question);
    for (const PromptRecorder::Prompt &prompt : prompts.prompts().mid(1))
        QCOMPARE(prompt.title, QStringLiteral("Настройки связи с ФС"));
    const QString loadSaid = prompts.prompts().at(1).text;
    QVERIFY2(loadSaid.contains(QStringLiteral("не загружены"))
                     && loadSaid.contains(QStringLiteral("\"Загрузить\"")),
             qPrintable(loadSaid));
    QVERIFY2(prompts.last().text.contains(QStringLiteral("настройки связи с ФС не сохранены")),
             qPrintable(prompts.last().text));
    // "Да" allowed the load to overwrite the account, but a load that failed has nothing to put
    // there, so the typing must still be in place.
    QCOMPARE(page.field("leCashier"), account.login);
    QCOMPARE(page.field("leCashierPassword"), account.password);

    // A read through the page's own connection comes after anything it sent before.
    QTRY_VERIFY_WITH_TIMEOUT((prompts.answerNext(QMessageBox::Yes), press(page.box, "pbReload"),
                              page.field("leCashier") == QStringLiteral("earlier")),
                             30000);
    QCOMPARE(zundersettings::stored().uid(), before.uid());
}

void TestFsServerSettings::sessionThatCannotBeKeptIsTold()
{
    ProcessingServerStub server;
    QVERIFY2(server.listenTls(m_certificates.serverCertificate(), m_certificates.serverKey()),
             qPrintable(server.errorString()));
    FullDiskProfile profile;
    // init() wrote the queue before this profile was set up, so it is written again here. This and
    // the server link must come before the disk is filled, as neither could be written afterwards.
    QVERIFY(writeQueue(QStringLiteral(":/srv/linux_fsrv.queue")));
    pointServerLink(server, QStringLiteral("https"));
    QFile link(till::TillbaseConfig().filePath());
    QVERIFY(link.open(QIODevice::ReadOnly));
    const QByteArray before = link.readAll();
    // Closed so that the check at the end opens the path anew and reads what is on the disk by
    // then.
    link.close();
    Box page;
    page.manager->setCaCertificatesForTest({m_certificates.caCertificate()});
    // Filled only when the widget stands ready, so that the one thing left to fail for want of
    // space is keeping what the session brings.
    QVERIFY2(profile.disk().fill(), qPrintable(profile.disk().errorString()));

    page.enter(ProcessingServerStub::sampleAccount());
    QVERIFY(page.apply());
    PromptRecorder &prompts = ventrixtest::prompts();
    // Other messages may follow on a full disk, so only the first is examined and the number is
    // left open.
    QVERIFY(prompts.count() >= 1);
    const PromptRecorder::Prompt told = prompts.prompts().first();
    QCOMPARE(told.icon, QMessageBox::Warning);
    QCOMPARE(told.title, QStringLiteral("Настройки связи с ФС"));
    QVERIFY2(told.text.contains(QStringLiteral("не сохранены"))
                     && told.text.contains(QStringLiteral("до закрытия программы")),
             qPrintable(told.text));
    QVERIFY(link.open(QIODevice::ReadOnly));
    // The failed write must leave the earlier link whole, neither cut short nor emptied.
    QCOMPARE(link.readAll(), before);
}

void TestFsServerSettings::plainHttpWarnedOnce()
{
    ProcessingServerStub server;
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    pointServerLink(server, QStringLiteral("http"));
    LogCapture log;
    Box page;
    const ProcessingServerStub::Account account = ProcessingServerStub::sampleAccount();
    page.enter(account);

    // Both saves go through the same Box and so the same manager. The server must see two requests
    // while the log gets a single warning.
    QVERIFY(page.apply());
    QVERIFY(page.apply());
    QCOMPARE(ventrixtest::prompts().count(), 0);
    QCOMPARE(server.requestCount(ProcessingServerStub::CONFIG_PATH), 2);
    QCOMPARE(log.count(QStringLiteral("plain HTTP")), 1);
    // Plain HTTP is only warned about in the log: no prompt appears and the account is stored all
    // the same.
    QCOMPARE(zundersettings::storedContent().value(QStringLiteral("remoteCashier")).toString(),
             account.login);
    for (const QString &line : log.messages())
        QVERIFY2(!line.contains(account.password), qPrintable(line));
}

void TestFsServerSettings::typingInAFieldShowsTheSaveButton_data()
{
    // The names are byte arrays because child() takes a plain C string.
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("cashier") << QByteArray("leCashier");
    QTest::newRow("password") << QByteArray("leCashierPassword");
    QTest::newRow("client id") << QByteArray("leClientId");
}

void TestFsServerSettings::typingInAFieldShowsTheSaveButton()
{
    QFETCH(QByteArray, field);
    Box page;
    auto *apply = child<QPushButton>(page.box, "pbApply");
    // isVisible() is true only when the parents are shown too, which the Box has seen to.
    QVERIFY(apply->isVisible());
    // Whatever hid it, a changed account is there to be saved.
    apply->hide();
    typeInto(child<QLineEdit>(page.box, field.constData()), QStringLiteral("x"));
    QVERIFY(apply->isVisible());
}

void TestFsServerSettings::switchIntoFiscalServerModeShowsTheSettings()
{
    // Overrides the queue from init(), so that the widget starts outside the fiscal-server mode
    // with its group hidden and its fields empty.
    QVERIFY(writeQueue(QStringLiteral(":/srv/linux_base.queue")));
    m_manager->setState(FakeServicesManager::State::installedAndStopped());
    VemoModeWidget box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto *group = child<QGroupBox>(box, "gbFsSettings");
    QVERIFY(group->isHidden());
    QVERIFY(child<QLineEdit>(box, "leCashier")->text().isEmpty());

    // Only the mode is switched and "pbReload" is never pressed, so the values below prove that
    // the switch itself loads the stored settings. Nothing was typed, so the single prompt is the
    // information about the switch and not a question about unsaved fields.
    QTest::mouseClick(child<QRadioButton>(box, "rbFiscSrv"), Qt::LeftButton);
    QCOMPARE(ventrixtest::prompts().count(), 1);
    QCOMPARE(ventrixtest::prompts().last().icon, QMessageBox::Information);
    QVERIFY(!group->isHidden());
    QCOMPARE(child<QLineEdit>(box, "leCashier")->text(), QStringLiteral("earlier"));
    QCOMPARE(child<QLineEdit>(box, "leClientId")->text(), QStringLiteral("client-1"));
    QCOMPARE(child<QLabel>(box, "lFsInfo")->text(),
             infoText(QStringLiteral("client-1"), QStringLiteral("не задан"),
                      QStringLiteral("old.example.com:443")));
}

VENTRIX_TEST_MAIN(TestFsServerSettings)
#include "tst_fsserversettings.moc"
