// The fiscalisation page in the main window against the scripted fiscal core: the serial
// from the storage status, loading, the input checks, the properties sent for registration
// and preview, the registering cashier and the registration-number generation.

#include "support/logcapture.h"
#include "support/pageinput.h"
#include "support/promptrecorder.h"
#include "support/shorttimings.h"
#include "support/ventrixtestroot.h"
#include "support/zunderbusrig.h"
#include "support/zunderwaits.h"

#include "frcfgroot.h"
#include "mainwindow.h"
#include "settings/frportsettings.h"
#include "settings/ofdinfo.h"
#include "ui/waitmessagewidget.h"
#include "widgets/fiscalisation/registrationwidget.h"

#include "relayd/sharedobjectsstorage.h"
#include "taxpapers/fsstatus.h"
#include "taxpapers/regdata.h"
#include "taxpapers/regnumbervalidator.h"
#include "zunderclient/cashier.h"
#include "zunderclient/zunderfullstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

#include <optional>

namespace {

// A value the page's INN check accepts. It also goes into the registration number built by
// validRegNumber(), so changing it here changes both together and the sample data stays
// consistent.
const QString UserInn = QStringLiteral("7707083893");
// The serial exists in two forms that must stay equal in value: this padded text, which the page
// receives and shows with its zeros, and SerialNumber below, from which registration numbers are
// computed. If they drift apart, validRegNumber() no longer matches the register and the input
// checks report a bad registration number.
const QString Serial = QStringLiteral("0000000000123456");
constexpr qint64 SerialNumber = 123456;
const QString FsNumber = QStringLiteral("9999078900012345");
// Has to be the INN of the operator at index 1 of the page's list: reloadFillsTheForm() expects
// that index to be chosen when the loaded data carries this INN.
const QString TaxcomInn = QStringLiteral("7704211201");
const QString Attention = QStringLiteral("Внимание");

// The number is computed from the ordinal "1", the serial and the INN, so it is valid for that
// combination alone. That is why the input checks can break it from either side, by altering the
// number itself or by altering the INN beside it.
QString validRegNumber(const QString &inn = UserInn)
{
    return QString::fromLatin1(
            fiscal::RegNumberValidator::create("1", SerialNumber, inn.toLatin1()));
}

// The password is a number here while the connection password in the settings is text. The page
// has to convert the text to find its cashier, which the "password not a number" row of
// registeringCashier_data() makes use of.
core::Cashier cashier(quint8 number, uint password, const QString &name)
{
    core::Cashier c;
    c.setNumber(number);
    c.setPassword(password);
    c.setName(name);
    return c;
}

// An empty list still gives a map with the "cashiers" key, holding an empty list. That is a
// successful answer without cashiers, which the page treats differently from a refused query: see
// "no cashiers" and "cashiers refused" in reloadFailures_data().
QVariantMap cashiersAnswer(const QList<core::Cashier> &cashiers)
{
    QVariantList maps;
    for (const core::Cashier &c : cashiers)
        maps << c.toMap();
    return {{QStringLiteral("cashiers"), maps}};
}

// A registered register, complete enough to pass every check of the page.
fiscal::RegData sampleRegData()
{
    // No box number, agent flags or operating flags are set, so after a load automat and
    // autonomous mode are off and one click on either box turns it on. The operator's name is the
    // short form, while propertySets_data() expects the long form under tag 1046, so the loaded
    // name is not simply echoed back.
    fiscal::RegData regData;
    regData.setRegNumeber(validRegNumber());
    regData.setUserName(QStringLiteral("ООО \"РОМАШКА\""));
    regData.setUserInn(UserInn);
    regData.setUserEMail(QStringLiteral("kassa@romashka.example"));
    regData.setPaymentAddress(QStringLiteral("г. Москва, ул. Тверская, д. 1"));
    regData.setPaymentPlace(QStringLiteral("Магазин"));
    regData.setOfdName(QStringLiteral("ООО \"Такском\""));
    regData.setOfdInn(TaxcomInn);
    regData.setFnsSite(QStringLiteral("www.nalog.gov.ru"));
    regData.setFsNumber(FsNumber);
    regData.setTaxes(0x01);
    regData.setCashBoxSerial(Serial);
    return regData;
}

// The defaults describe a release storage that is already registered. With release false the page
// offers its two test-storage buttons; with fiscalized false a refused read of the registration
// data is no error, as there is nothing to read yet.
fiscal::FsStatus sampleFsStatus(bool release = true, bool fiscalized = true)
{
    fiscal::FsStatus status;
    status.setFsNumber(FsNumber);
    status.setIsRelease(release);
    status.setFiscalized(fiscalized);
    return status;
}

// Puts the status where the page's status cycle looks for it, without a command to the fiscal
// core. The serial is not part of the status map and has to be added under "frSer". The page
// notices the object on a later run of its cycle, so callers wait with QTRY_ macros, and cleanup()
// removes it so that the next test starts without a serial.
void storeFsStatusObject(const QString &serial, const fiscal::FsStatus &status)
{
    QVariantMap content = status.toMap();
    content.insert(QStringLiteral("frSer"), serial);
    bus::RelaydObject object;
    object.setName(fiscal::FsStatus::OBJECT_NAME);
    object.setContent(content);
    object.setDateTime(QDateTime::currentDateTime());
    object.genUid();
    bus::SharedObjectsStorage().storeDelivered(object);
}

// Lets a data row list widget names as plain literals. Rows compared with a list of checked boxes
// must give the names in sorted order, because the tests sort what they collect.
QStringList strings(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *text : list)
        out << QString::fromUtf8(text);
    return out;
}

// QVariantMap keeps its keys sorted, so the order written in a row is lost: inputChecks() fills
// leAddress before leUserInn whatever the row says. A row must not depend on the order in which
// its fields are typed, and a field named twice keeps the last text.
QVariantMap texts(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QVariantMap out;
    for (const auto &entry : list)
        out.insert(QString::fromUtf8(entry.first), QString::fromUtf8(entry.second));
    return out;
}

// Tags become text because QVariantMap is keyed by QString: 1101 is stored as "1101", and
// propertySets() turns it back with toInt() before looking up the sent value.
QVariantMap byTag(std::initializer_list<std::pair<int, QVariant>> list)
{
    QVariantMap out;
    for (const auto &entry : list)
        out.insert(QString::number(entry.first), entry.second);
    return out;
}

// The text a user reads in a label or message box of rich text.
QString shownText(const QString &richText)
{
    // Going through a document separates escaped markup from real markup. An escaped "<i>7</i>"
    // comes back as those very characters, while an unescaped one would be rendered and come back
    // as "7", so a comparison with the original text fails if the page forgets to escape. Trimming
    // also drops the blank left after a label whose value is empty.
    QTextDocument document;
    document.setHtml(richText);
    return document.toPlainText().trimmed();
}

} // namespace

// One bus with a scripted fiscal core serves the whole class, while init() builds a new main
// window for every test and every data row. A test scripts the core's answers, works the page's
// widgets as a user would, then looks at three things: the form, the commands the core received
// and the prompts recorded. Qt Test runs the slots in the order declared here, and since the bus
// is shared, a test that damages it affects those after it.
class TestRegistrationPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once for the class, whereas init() and cleanup() run around each data row. State placed
    // in the settings, the prompt recorder or the scripted core therefore has to be set again in
    // init() if a row may change it.
    void initTestCase();
    void init();
    void cleanup();

    void newPageWaitsForTheSerial();
    void storageStatus_data();
    void storageStatus();
    void reloadFillsTheForm();
    void reloadFailures_data();
    void reloadFailures();
    void unreadStorageOffersNoStorageButtons_data();
    void unreadStorageOffersNoStorageButtons();
    void clearFnAndGenerationFollowTheStorage_data();
    void clearFnAndGenerationFollowTheStorage();
    void modeBoxesSetTheForm();
    void inputChecks_data();
    void inputChecks();
    void ofdInnPadding_data();
    void ofdInnPadding();
    void flagPacking_data();
    void flagPacking();
    void propertySets_data();
    void propertySets();
    void previewKeepsTheFormRegistrationReloads();
    void refusedRegistration_data();
    void refusedRegistration();
    void registeringCashier_data();
    void registeringCashier();
    void regNumberGeneration_data();
    void regNumberGeneration();
    // Stops the broker: keep it last.
    void registrationWithoutTheBusSaysSo();

private:
    // Searches below m_page, so it can be used only between init(), which finds the page, and
    // cleanup(), which drops it.
    template<typename T>
    T *child(const char *name) const
    {
        return ventrixtest::child<T>(*m_page, name);
    }
    QLineEdit *edit(const char *name) const { return child<QLineEdit>(name); }
    // Takes a QString, unlike its neighbours, because box names often come from data rows. The
    // bytes made by qPrintable() live until the end of the full expression, long enough for the
    // lookup.
    QCheckBox *box(const QString &name) const { return child<QCheckBox>(qPrintable(name)); }
    QComboBox *combo(const char *name) const { return child<QComboBox>(name); }
    // Many tests compare the received commands or the prompts right after this returns, without
    // retrying. They rely on the page finishing its work on the button, waiting for the fiscal
    // core included, before the press returns.
    void click(const char *button) const { ventrixtest::press(*m_page, button); }
    // Loads the scripted registration data through "Обновить" and waits until the
    // registration group can be used.
    void bringUp(const fiscal::RegData &regData = sampleRegData());
    QStringList commandNames() const;
    // The properties of the last "activate", their tags in order, and the value of a tag.
    QVariantList sentProperties() const;
    // Keeps the order in which the properties were sent, since propertySets() compares the order
    // as well as the set.
    QList<int> sentTags() const;
    QVariant sentValue(int tag) const;
    // Finished boxes are hidden but remain children of the window, so the list grows by one with
    // each operation. Tests count on this: last() is the box of the latest operation, and a
    // difference in size tells how many operations ran.
    QList<WaitMessageWidget *> waitBoxes() const
    {
        return m_window->findChildren<WaitMessageWidget *>();
    }

    // Members are destroyed in reverse order, so a window still alive at the end goes before the
    // bus it talks to. m_page is owned by the window and must not be used once m_window has been
    // reset.
    ZunderBusRig m_bus;
    std::unique_ptr<MainWindow> m_window;
    RegistrationWidget *m_page = nullptr;
};

void TestRegistrationPage::initTestCase()
{
    // Shortens the page's status cycle to 50 ms. The fixed waits in newPageWaitsForTheSerial() and
    // storageStatus() are written as multiples of this value and have to be changed with it, or
    // they would no longer span several runs.
    ventrixtest::setTiming(&VentrixTimings::serialUpdateMs, 50);
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

void TestRegistrationPage::init()
{
    ventrixtest::prompts().clear();
    // This password is what selects the registering cashier: 58 belongs to cashier 2 in the list
    // scripted below, which is the number previewKeepsTheFormRegistrationReloads() expects in the
    // command.
    FrPortSettings().setConnPassword(QStringLiteral("58"));
    FakeZunder &zunder = m_bus.zunder;
    // The lambda is called on the spot, so the answer is a fixed map made for this test, not
    // something computed for each request. It carries both the serial and the storage status,
    // which a reload needs when no status object has been stored.
    zunder.answer(QStringLiteral("getfullstate"), QStringLiteral("zunderFullState"), [] {
        core::ZunderFullState state;
        state.setSerial(Serial);
        state.setFsStatus(sampleFsStatus());
        return state.toMap();
    }());
    zunder.answer(QStringLiteral("getcashiers"), QStringLiteral("cashiers"),
                  cashiersAnswer({cashier(1, 30, QStringLiteral("Администратор")),
                                  cashier(2, 58, QStringLiteral("Кассир"))}));
    zunder.answer(QStringLiteral("getregistrationinfo"), QStringLiteral("zunderCmdAnswer"),
                  sampleRegData().toMap());
    // An empty map is a plain success: the page gets no error and nothing to read from it.
    zunder.answer(QStringLiteral("activate"), QStringLiteral("zunderCmdAnswer"), {});
    // Cleared before the window exists, so whatever is recorded afterwards was sent by this
    // window. The check that a new page asks nothing depends on this order.
    zunder.clearReceived();

    m_window = std::make_unique<MainWindow>(nullptr);
    ventrixtest::root().setMainWindow(m_window.get());
    m_page = m_window->findChild<RegistrationWidget *>(QStringLiteral("pageFiscal"));
    QVERIFY(m_page);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Brings the page to the front as a user would. Without it the visibility checks would mean
    // nothing, because isVisible() is false for a child of a hidden page whatever its own state.
    QTest::mouseClick(m_window->findChild<QWidget *>(QStringLiteral("pbFiscMode")), Qt::LeftButton);
    QVERIFY(m_page->isVisible());
}

void TestRegistrationPage::cleanup()
{
    // The application root holds a plain pointer to the window, so it is cleared first; after the
    // reset below it would point to a destroyed object.
    ventrixtest::root().setMainWindow(nullptr);
    m_window.reset();
    m_page = nullptr;
    bus::SharedObjectsStorage().remove(fiscal::FsStatus::OBJECT_NAME);
}

// On a page without a serial the press first asks for the full state, then for the cashiers and
// the registration data. The answer scripted here stays in force, so a later reload in the same
// test gets the same data again. A failed check inside this helper leaves only the helper, not the
// calling test, which then goes on with a page that is not ready.
void TestRegistrationPage::bringUp(const fiscal::RegData &regData)
{
    m_bus.zunder.answer(QStringLiteral("getregistrationinfo"), QStringLiteral("zunderCmdAnswer"),
                        regData.toMap());
    // Over what the test typed, the load asks first.
    ventrixtest::prompts().answerNext(QMessageBox::Yes);
    click("pbRefresh");
    // An enabled group means that the serial and the storage are known, not that the load
    // succeeded: registeringCashier() gets past this line even when the cashier list is refused.
    // The registration button has its own state.
    QTRY_VERIFY(child<QGroupBox>("gbRegistration")->isEnabled());
    // Drops the traces of the load, so that a test counts just the commands and prompts it causes
    // itself.
    m_bus.zunder.clearReceived();
    ventrixtest::prompts().clear();
}

QStringList TestRegistrationPage::commandNames() const
{
    QStringList names;
    for (const bus::RelaydCommand &command : m_bus.zunder.received())
        names << command.name();
    return names;
}

// Searches backwards because a successful registration is followed by the commands of a reload, so
// the newest command is often not "activate". When a test sends two, the later one counts. Without
// any, the list is empty, sentTags() is empty too and sentValue() gives an invalid value.
QVariantList TestRegistrationPage::sentProperties() const
{
    // Kept in a local so that both iterators of the loop belong to the same list.
    const QList<bus::RelaydCommand> received = m_bus.zunder.received();
    for (auto it = received.crbegin(); it != received.crend(); ++it) {
        if (it->name() == QLatin1String("activate"))
            return it->params().value(QStringLiteral("properties")).toList();
    }
    return QVariantList();
}

QList<int> TestRegistrationPage::sentTags() const
{
    QList<int> tags;
    for (const QVariant &property : sentProperties())
        tags << property.toMap().value(QStringLiteral("tag")).toInt();
    return tags;
}

// An absent tag gives an invalid QVariant, whose text is empty, while a property sent as false has
// the text "false". Comparing texts therefore tells "not sent" from "sent as false".
QVariant TestRegistrationPage::sentValue(int tag) const
{
    for (const QVariant &property : sentProperties()) {
        const QVariantMap map = property.toMap();
        if (map.value(QStringLiteral("tag")).toInt() == tag)
            return map.value(QStringLiteral("value"));
    }
    return QVariant();
}

// No status object is stored and nothing is pressed, so this is the state before the page knows a
// serial: the form is disabled, the operator is not chosen, and refresh is the one offered button
// of the three checked.
void TestRegistrationPage::newPageWaitsForTheSerial()
{
    QVERIFY(!child<QGroupBox>("gbRegistration")->isEnabled());
    QVERIFY(child<QLabel>("lSerial")->text().isEmpty());
    QVERIFY(!child<QPushButton>("pbClearFn")->isVisible());
    QVERIFY(!child<QPushButton>("pbGenerateRegNumber")->isVisible());
    QVERIFY(child<QPushButton>("pbRefresh")->isVisible());

    const QList<OfdInfo> operators = supportedOfdList();
    QComboBox *ofd = combo("cbOfdName");
    QCOMPARE(ofd->count(), operators.size());
    for (int i = 0; i < operators.size(); ++i)
        QCOMPARE(ofd->itemText(i), operators.at(i).name());
    // None of them is the register's yet; before, the first one was shown.
    QCOMPARE(ofd->currentIndex(), -1);
    QCOMPARE(edit("leOfdInn")->text(), QString());
    for (const char *button : {"pbDoRegistration", "pbPreviewPrint"})
        QVERIFY(!child<QPushButton>(button)->isEnabled());

    // Each reason's item data equals its index, and that number is what a registration sends under
    // tag 1101. Reordering the items without their data would report the wrong reason. Index 0 is
    // the first registration, for which the tag is left out.
    QComboBox *reasons = combo("cbRegReasonCode");
    const QStringList reasonTexts
            = {QStringLiteral("Первичная регистрация"), QStringLiteral("Замена ФН"),
               QStringLiteral("Смена ОФД"), QStringLiteral("Смена реквизитов пользователя"),
               QStringLiteral("Смена настроек ККТ")};
    QCOMPARE(reasons->count(), reasonTexts.size());
    for (int i = 0; i < reasonTexts.size(); ++i) {
        QCOMPARE(reasons->itemText(i), reasonTexts.at(i));
        QCOMPARE(reasons->itemData(i).toInt(), i);
    }
    QCOMPARE(child<QLabel>("lbAdress")->text(), QStringLiteral("Адрес расчетов"));
    QCOMPARE(child<QLabel>("lbPlace")->text(), QStringLiteral("Место расчетов"));

    // The limits have to admit the longest valid input: 12 characters for an INN, of which the
    // operator's can have 10 or 12 digits, and 16 for a registration number such as
    // "0000000002000000".
    const QList<QPair<const char *, int>> lengths
            = {{"leUserName", 256},   {"leBoxNumber", 20}, {"leFnsWebSite", 256},
               {"leOfdInn", 12},      {"lePlace", 256},    {"leAddress", 256},
               {"leSenderEmail", 64}, {"leUserInn", 12},   {"leRegNumber", 16}};
    for (const auto &length : lengths)
        QCOMPARE(edit(length.first)->maxLength(), length.second);

    // Several runs of the status cycle later the page has still asked nothing.
    QTest::qWait(4 * 50);
    QVERIFY(m_bus.zunder.received().isEmpty());
}

// The form opens only if the serial reads as a number and the storage number is not empty; each of
// the two middle rows breaks one of these conditions. The markup row checks in addition that both
// values are shown literally instead of being rendered.
void TestRegistrationPage::storageStatus_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("fsNumber");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("serial and storage known") << Serial << FsNumber << true;
    QTest::newRow("serial not a number") << QStringLiteral("12a") << FsNumber << false;
    QTest::newRow("no storage number") << Serial << QString() << false;
    QTest::newRow("markup in both")
            << QStringLiteral("<i>7</i>") << QStringLiteral("<b>fn</b>") << false;
}

void TestRegistrationPage::storageStatus()
{
    QFETCH(QString, serial);
    QFETCH(QString, fsNumber);
    QFETCH(bool, enabled);

    fiscal::FsStatus status = sampleFsStatus();
    status.setFsNumber(fsNumber);
    storeFsStatusObject(serial, status);

    // Both arguments are put in by a single call, so a value containing a percent sign is not
    // expanded again. With an empty storage number the line ends in a blank, which is trimmed here
    // because shownText() trims it too.
    const QString expected
            = QStringLiteral("Serial: %1\nFs number: %2").arg(serial, fsNumber).trimmed();
    QTRY_COMPARE(shownText(child<QLabel>("lSerial")->text()), expected);
    QTRY_COMPARE(child<QGroupBox>("gbRegistration")->isEnabled(), enabled);
    // The data is loaded once, in the run that found both numbers, and never again.
    QTest::qWait(6 * 50);
    // Finding both numbers starts one load without any press of the refresh button. The count
    // after several more cycles shows that the page does not load again on each run, which would
    // overwrite what a user is typing.
    QCOMPARE(commandNames().count(QStringLiteral("getregistrationinfo")), enabled ? 1 : 0);
    // The stored status object already supplied the serial, so asking the fiscal core for its full
    // state would be a needless command.
    QCOMPARE(commandNames().count(QStringLiteral("getfullstate")), 0);
    QCOMPARE(child<QGroupBox>("gbRegistration")->isEnabled(), enabled);
    if (enabled)
        QCOMPARE(edit("leUserInn")->text(), UserInn);
}

// Loads twice: the first time to have a usable form, then again over values that differ from the
// new data. Fields and boxes left over from the user's changes would show up as differences, so
// the test covers clearing as well as filling.
void TestRegistrationPage::reloadFillsTheForm()
{
    bringUp();
    // What the user set before the load: another operator, whose INN field was edited,
    // and every operating flag on.
    ventrixtest::chooseItem(combo("cbOfdName"), 3);
    ventrixtest::typeInto(edit("leOfdInn"), QStringLiteral("1234"));
    // The order of the names matters: the external printer box is disabled until automat mode is
    // on, so cbAutomatMode has to come before it. Boxes that are already checked are skipped,
    // since a click would turn them off.
    for (const char *name :
         {"cbInetCalcFlag", "cbCasinoFlag", "cbSeparateMode", "cbAkcizeMode", "cbLohotronFlag",
          "cbEncryptingFlag", "cbServiceFlag", "cbAutomatMode", "cbBsoFlag", "cbExternalPrinter"}) {
        if (!box(QString::fromLatin1(name))->isChecked())
            ventrixtest::clickBox(box(QString::fromLatin1(name)));
    }
    // Confirms that the printer box really took its click; otherwise its being off after the
    // reload would prove nothing.
    QVERIFY(box(QStringLiteral("cbExternalPrinter"))->isChecked());

    fiscal::RegData regData = sampleRegData();
    regData.setUserName(QStringLiteral("  ИП Иванов  "));
    regData.setBoxId(QStringLiteral("A-17"));
    // Two operating flags, two agents and two tax systems make the six boxes expected below. For
    // the agents, 0x30 is 0x10 for cbAgentPeverenn plus 0x20 for cbAgentComissionare, as
    // flagPacking_data() shows one by one.
    regData.setCashboxRegistrationFlags(0x008 | 0x004);
    regData.setAgentFlags(0x30);
    regData.setTaxes(0x06);
    // Created just before the second load, so the messages searched below come from a load that
    // had unshown properties to report.
    LogCapture log;
    bringUp(regData);

    QCOMPARE(edit("leUserName")->text(), QStringLiteral("ИП Иванов"));
    QCOMPARE(edit("leUserInn")->text(), UserInn);
    QCOMPARE(edit("leRegNumber")->text(), validRegNumber());
    QCOMPARE(edit("leBoxNumber")->text(), QStringLiteral("A-17"));
    QCOMPARE(edit("leAddress")->text(), regData.paymentAddress());
    QCOMPARE(edit("lePlace")->text(), regData.paymentPlace());
    QCOMPARE(edit("leFnsWebSite")->text(), regData.fnsSite());
    QCOMPARE(edit("leSenderEmail")->text(), regData.userEMail());
    // Collects the checked boxes of the whole page, not just the expected ones, so a flag that
    // stayed on from the user's clicks is caught. Sorting removes the dependence on the order of
    // widgets in the form.
    QStringList checked;
    for (QCheckBox *flag : m_page->findChildren<QCheckBox *>()) {
        if (flag->isChecked())
            checked << flag->objectName();
    }
    checked.sort();
    QCOMPARE(checked,
             QStringList({QStringLiteral("cbAgentComissionare"), QStringLiteral("cbAgentPeverenn"),
                          QStringLiteral("cbAutomatMode"), QStringLiteral("cbFiscalSimple"),
                          QStringLiteral("cbFiscalSimplePlusMinus"),
                          QStringLiteral("cbServiceFlag")}));
    // The registered operator is chosen again, with its INN.
    QCOMPARE(combo("cbOfdName")->currentIndex(), 1);
    QCOMPARE(edit("leOfdInn")->text(), TaxcomInn);
    // Tags the form does not show are logged, the rest applied.
    QVERIFY(log.contains(QStringLiteral("Registration data property not shown")));
    QVERIFY(log.contains(QStringLiteral("1013")));
    QCOMPARE(ventrixtest::prompts().count(), 0);
    for (const WaitMessageWidget *waitBox : waitBoxes())
        QVERIFY(!waitBox->isVisible());
    QCOMPARE(waitBoxes().last()->text(), QStringLiteral("Loading Registration Data"));
    // A box that cannot take the keyboard never holds it: typing goes on after it.
    QCOMPARE(waitBoxes().last()->windowModality(), Qt::NonModal);
}

// The "failing" column names the command to refuse, except for "empty cashiers", a marker for a
// successful answer with no cashier in it. The "commands" column shows where loading stops:
// without cashiers the registration data is not requested. An empty message means that the page
// must stay silent.
void TestRegistrationPage::reloadFailures_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("fiscalized");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("message");

    const QString getCashiers = QStringLiteral("getcashiers");
    const QString getInfo = QStringLiteral("getregistrationinfo");
    // Said, with the fiscal core's words and the button that tries again.
    QTest::newRow("cashiers refused") << getCashiers << true << QStringList {getCashiers}
                                      << QStringLiteral("нет данных регистрации");
    QTest::newRow("no cashiers") << QStringLiteral("empty cashiers") << true
                                 << QStringList {getCashiers} << QString();
    QTest::newRow("registration data refused, registered")
            << getInfo << true << QStringList {getCashiers, getInfo}
            << QStringLiteral("нет данных регистрации");
    // A storage that has never been registered has no registration data, so the refusal is the
    // normal case before a first registration: no error is shown and the registration button
    // becomes available.
    QTest::newRow("registration data refused, not registered")
            << getInfo << false << QStringList {getCashiers, getInfo} << QString();
}

void TestRegistrationPage::reloadFailures()
{
    QFETCH(QString, failing);
    QFETCH(bool, fiscalized);
    QFETCH(QStringList, commands);
    QFETCH(QString, message);

    bringUp();
    ventrixtest::typeInto(edit("leUserName"), QStringLiteral("edited"));
    // Hands the page the fiscalized state of this row. The page learns it from the stored object
    // during its status cycle, which is why the test waits for the label before it presses
    // refresh.
    storeFsStatusObject(Serial, sampleFsStatus(true, fiscalized));
    QTRY_VERIFY(!child<QLabel>("lSerial")->text().isEmpty());
    if (failing == QLatin1String("empty cashiers"))
        m_bus.zunder.answer(QStringLiteral("getcashiers"), QStringLiteral("cashiers"),
                            cashiersAnswer({}));
    else
        m_bus.zunder.refuse(failing, 2, QStringLiteral("нет данных регистрации"));
    // Asked over what the user typed; "Нет", the default, would keep the form as it is.
    ventrixtest::prompts().answerNext(QMessageBox::Yes);
    click("pbRefresh");
    // The question about overwriting comes first and is taken off the list, so the rest holds only
    // what the page said about the failure.
    QList<PromptRecorder::Prompt> told = ventrixtest::prompts().prompts();
    QCOMPARE(told.takeFirst().icon, QMessageBox::Question);
    QCOMPARE(commandNames(), commands);
    // What the user typed stays; what the earlier load showed goes, and so does the
    // operator read, and registration waits for the next load, unless the storage holds
    // none to read.
    QCOMPARE(edit("leUserName")->text(), QStringLiteral("edited"));
    QCOMPARE(edit("leAddress")->text(), QString());
    QVERIFY(!box(QStringLiteral("cbFiscalTraditional"))->isChecked());
    QCOMPARE(combo("cbOfdName")->currentIndex(), -1);
    QCOMPARE(edit("leOfdInn")->text(), QString());
    // True for the last row alone. Without a cashier list nobody could be named as the registering
    // cashier, and on a registered storage the unread data leaves the form unfit to send; on an
    // unregistered one the cashiers were read and the user can fill in the rest.
    QCOMPARE(child<QPushButton>("pbDoRegistration")->isEnabled(),
             failing == QLatin1String("getregistrationinfo") && !fiscalized);
    for (const WaitMessageWidget *waitBox : waitBoxes())
        QVERIFY(!waitBox->isVisible());
    if (message.isEmpty()) {
        QCOMPARE(told.size(), 0);
    } else {
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.last().icon, QMessageBox::Critical);
        QCOMPARE(told.last().title, QStringLiteral("Reg info loading error"));
        QVERIFY2(told.last().text.contains(message), qPrintable(told.last().text));
    }
}

void TestRegistrationPage::unreadStorageOffersNoStorageButtons_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("refused") << true;
    QTest::newRow("unanswered") << false;
}

// Without the serial and the storage's state the page stays grey and says why; the buttons
// of a test storage are not offered for a storage that is unknown.
void TestRegistrationPage::unreadStorageOffersNoStorageButtons()
{
    // Both rows end in the same page state, but the advice differs. After a refusal pressing again
    // brings the same refusal, so the refresh button is not mentioned; after silence a second try
    // may succeed, so it is.
    QFETCH(bool, answered);
    // Exists only in the unanswered row and is ended right after the press, so the changed waiting
    // time covers this one request.
    std::optional<ZunderWaits> silence;
    if (answered) {
        m_bus.zunder.refuse(QStringLiteral("getfullstate"), 2, QStringLiteral("ФН не подключен"));
    } else {
        m_bus.zunder.ignore(QStringLiteral("getfullstate"));
        silence.emplace(ZunderWaits::SilenceMs);
    }
    // Presses the button directly instead of using bringUp(), which would wait for a form that has
    // to stay disabled here.
    click("pbRefresh");
    silence.reset();
    // The cashiers would fail alike, after the same wait.
    QCOMPARE(commandNames(), QStringList {QStringLiteral("getfullstate")});
    QVERIFY(!child<QPushButton>("pbClearFn")->isVisible());
    QVERIFY(!child<QPushButton>("pbGenerateRegNumber")->isVisible());
    QVERIFY(!child<QGroupBox>("gbRegistration")->isEnabled());
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const PromptRecorder::Prompt told = ventrixtest::prompts().last();
    QCOMPARE(told.icon, QMessageBox::Critical);
    const QString cause = answered ? QStringLiteral("ФН не подключен")
                                   : QStringLiteral("Фискальное ядро не ответило");
    // Pressed again, a refusal would only come again.
    QVERIFY2(told.text.contains(cause)
                     && told.text.contains(QStringLiteral("\"Обновить\"")) != answered,
             qPrintable(told.text));
    for (const WaitMessageWidget *waitBox : waitBoxes())
        QVERIFY(!waitBox->isVisible());
}

void TestRegistrationPage::clearFnAndGenerationFollowTheStorage_data()
{
    QTest::addColumn<bool>("release");
    QTest::newRow("release storage") << true;
    QTest::newRow("test storage") << false;
}

void TestRegistrationPage::clearFnAndGenerationFollowTheStorage()
{
    // The stored status is the only difference between the rows: a release storage must not offer
    // to be cleared or to have a number generated for it, a test storage offers both.
    QFETCH(bool, release);
    storeFsStatusObject(Serial, sampleFsStatus(release));
    QTRY_VERIFY(child<QGroupBox>("gbRegistration")->isEnabled());
    QCOMPARE(child<QPushButton>("pbClearFn")->isVisible(), !release);
    QCOMPARE(child<QPushButton>("pbGenerateRegNumber")->isVisible(), !release);
    // The slot's name is checked because Qt connects slots of the form on_object_signal() by name:
    // renaming the button or the slot breaks the connection without a compile error.
    if (!release) {
        // "Clear FN" reaches the page's own slot, which asks and sends nothing.
        QVERIFY(m_page->metaObject()->indexOfSlot("on_pbClearFn_clicked()") >= 0);
        // The status object has also started an automatic load, whose commands would otherwise be
        // taken for the button's.
        m_bus.zunder.clearReceived();
        click("pbClearFn");
        QVERIFY(m_bus.zunder.received().isEmpty());
        QCOMPARE(ventrixtest::prompts().count(), 0);
    }
}

void TestRegistrationPage::modeBoxesSetTheForm()
{
    // The sample data has neither mode set, so the first click on each box turns its mode on and
    // the second turns it off again. Checking both directions shows that the form follows the box
    // and does not merely start out right.
    bringUp();
    const QWidgetList ofdWidgets = {edit("leOfdInn"), combo("cbOfdName"),
                                    child<QLabel>("lbOfdName"), child<QLabel>("lbOfdInn")};
    const QWidgetList automatWidgets
            = {edit("leBoxNumber"), box(QStringLiteral("cbExternalPrinter")),
               child<QLabel>("lbBoxNumber")};
    QLabel *address = child<QLabel>("lbAdress");
    QLabel *place = child<QLabel>("lbPlace");

    for (QWidget *w : ofdWidgets)
        QVERIFY(w->isEnabled());
    ventrixtest::clickBox(box(QStringLiteral("cbSeparateMode")));
    for (QWidget *w : ofdWidgets)
        QVERIFY(!w->isEnabled());
    ventrixtest::clickBox(box(QStringLiteral("cbSeparateMode")));
    for (QWidget *w : ofdWidgets)
        QVERIFY(w->isEnabled());

    for (QWidget *w : automatWidgets)
        QVERIFY(!w->isEnabled());
    ventrixtest::clickBox(box(QStringLiteral("cbAutomatMode")));
    for (QWidget *w : automatWidgets)
        QVERIFY(w->isEnabled());
    QCOMPARE(address->text(), QStringLiteral("Адрес установки автомата"));
    QCOMPARE(place->text(), QStringLiteral("Место установки автомата"));
    ventrixtest::clickBox(box(QStringLiteral("cbAutomatMode")));
    for (QWidget *w : automatWidgets)
        QVERIFY(!w->isEnabled());
    QCOMPARE(address->text(), QStringLiteral("Адрес расчетов"));
    QCOMPARE(place->text(), QStringLiteral("Место расчетов"));
    QCOMPARE(ventrixtest::prompts().count(), 0);
}

// "texts" are typed over valid sample data, "boxes" are clicked, and "lines" is the exact warning
// expected; with no lines the registration has to go through. Two kinds of line are mixed: errors,
// which block, and notes, which appear only beside an error. So an empty address passes alone, yet
// adds its line in the last row.
void TestRegistrationPage::inputChecks_data()
{
    QTest::addColumn<QVariantMap>("texts");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("lines");

    const QString badUserInn = QStringLiteral("Введен некорректный ИНН пользователя");
    const QString badOfdInn = QStringLiteral("Введен некорректный ИНН ОФД");
    const QString badRegNumber = QStringLiteral("Введен некорректный регистрационный номер ККТ");
    const QString ofdNote = QStringLiteral("Укажите Наименование и ИНН ОФД");
    const QString badBoxNumber = QStringLiteral("Введен некорректный номер автомата");
    const QString boxNote = QStringLiteral("Укажите номер автомата");
    const QString addressNote = QStringLiteral("Укажите адрес расчетов");
    const QString placeNote = QStringLiteral("Укажите место расчетов");
    const QString siteNote = QStringLiteral("Укажите адрес сайта ФНС");
    const QString emailNote = QStringLiteral("Укажите адрес электронной почты отправителя чека");
    const QString automat = QStringLiteral("cbAutomatMode");
    const QString autonomous = QStringLiteral("cbSeparateMode");

    // Shows that the sample data itself passes, so that a warning in another row comes from what
    // that row changes.
    QTest::newRow("valid") << QVariantMap() << QStringList() << QStringList();
    // Notes alone never stop a registration.
    QTest::newRow("valid without address, place, site and e-mail") << texts(
            {{"leAddress", ""}, {"lePlace", ""}, {"leFnsWebSite", ""}, {"leSenderEmail", ""}})
                                                                   << QStringList()
                                                                   << QStringList();
    // The registration number is made for the INN: a wrong INN fails both.
    QTest::newRow("wrong user INN") << texts({{"leUserInn", "7707083894"}}) << QStringList()
                                    << QStringList {badUserInn, badRegNumber};
    // This INN is acceptable by itself, so the user INN line is absent and only the registration
    // number, computed for a different INN, is reported.
    QTest::newRow("user INN of another taxpayer")
            << texts({{"leUserInn", "7736207543"}}) << QStringList() << QStringList {badRegNumber};
    QTest::newRow("registration number of another register")
            << texts({{"leRegNumber", "0000000002000000"}}) << QStringList()
            << QStringList {badRegNumber};
    QTest::newRow("wrong OFD INN")
            << texts({{"leOfdInn", "7704211202"}}) << QStringList() << QStringList {badOfdInn};
    QTest::newRow("wrong OFD INN, autonomous")
            << texts({{"leOfdInn", "7704211202"}}) << QStringList {autonomous} << QStringList();
    QTest::newRow("no OFD INN") << texts({{"leOfdInn", ""}}) << QStringList()
                                << QStringList {badOfdInn, ofdNote};
    QTest::newRow("automat with a machine number")
            << texts({{"leBoxNumber", "A-1"}}) << QStringList {automat} << QStringList();
    // The sample data has no machine number, so switching automat mode on is enough to fail. An
    // empty field gives the error and the note; in the next row blanks count as filled in for the
    // note but still fail the check.
    QTest::newRow("automat without a machine number")
            << QVariantMap() << QStringList {automat} << QStringList {badBoxNumber, boxNote};
    QTest::newRow("automat with a machine number of blanks")
            << texts({{"leBoxNumber", "   "}}) << QStringList {automat}
            << QStringList {badBoxNumber};
    QTest::newRow("every line in order")
            << texts({{"leUserInn", "12"},
                      {"leOfdInn", ""},
                      {"leAddress", ""},
                      {"lePlace", ""},
                      {"leFnsWebSite", ""},
                      {"leSenderEmail", ""}})
            << QStringList {automat}
            << QStringList {badUserInn, badOfdInn,   badRegNumber, ofdNote,  badBoxNumber,
                            boxNote,    addressNote, placeNote,    siteNote, emailNote};
}

void TestRegistrationPage::inputChecks()
{
    QFETCH(QVariantMap, texts);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, lines);

    bringUp();
    // Boxes are clicked before texts are typed because leBoxNumber is disabled until automat mode
    // is on; in the other order the machine number could not be entered.
    for (const QString &name : boxes)
        ventrixtest::clickBox(box(name));
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        ventrixtest::typeInto(child<QLineEdit>(qPrintable(it.key())), it.value().toString());

    click("pbDoRegistration");
    // A successful registration is followed by a reload, so "activate" is looked for as the first
    // command, not as the only one.
    if (lines.isEmpty()) {
        QCOMPARE(ventrixtest::prompts().count(), 0);
        QCOMPARE(commandNames().first(), QStringLiteral("activate"));
        return;
    }
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const PromptRecorder::Prompt warning = ventrixtest::prompts().last();
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.title, Attention);
    QCOMPARE(warning.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Each finding takes one line of the message. Comparing the split list checks their order and
    // that no further line was added.
    QCOMPARE(warning.text.split(QLatin1Char('\n')), lines);
    QVERIFY(!commandNames().contains(QStringLiteral("activate")));
}

// An INN has 10 or 12 digits. Up to ten significant digits are filled to 10, as 704211201 becomes
// 0704211201; eleven are filled to 12, as 50010073225 becomes 050010073225. The values exceed 32
// bits, hence the qint64 column.
void TestRegistrationPage::ofdInnPadding_data()
{
    QTest::addColumn<qint64>("inn");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ten digits") << qint64(7704211201) << QStringLiteral("7704211201");
    QTest::newRow("nine significant digits") << qint64(704211201) << QStringLiteral("0704211201");
    QTest::newRow("one digit") << qint64(7) << QStringLiteral("0000000007");
    QTest::newRow("eleven digits") << qint64(50010073225) << QStringLiteral("050010073225");
    QTest::newRow("twelve digits") << qint64(500100732259) << QStringLiteral("500100732259");
}

void TestRegistrationPage::ofdInnPadding()
{
    QFETCH(qint64, inn);
    QFETCH(QString, shown);

    QComboBox *ofd = combo("cbOfdName");
    // An operator whose INN lost its leading zeros as a number.
    ofd->setItemData(2, inn);
    // The load selects the operator at index 1, so choosing index 2 afterwards is a real change
    // and makes the page fill in the INN from the replaced item data.
    bringUp();
    ventrixtest::chooseItem(ofd, 2);
    QCOMPARE(edit("leOfdInn")->text(), shown);
}

// Each row gives the mask loaded, the boxes it must check and the mask sent back. Bits without a
// box are dropped: 0x81 for agents comes back as 0x01, as seven agents cover 0x7F, and 0xFF for
// tax systems comes back as 0x3F, as there are six of them.
void TestRegistrationPage::flagPacking_data()
{
    QTest::addColumn<bool>("agents");
    QTest::addColumn<uint>("loaded");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<uint>("sent");

    QTest::newRow("attorney") << true << 0x10u << strings({"cbAgentPeverenn"}) << 0x10u;
    QTest::newRow("commissioner") << true << 0x20u << strings({"cbAgentComissionare"}) << 0x20u;
    QTest::newRow("attorney and commissioner")
            << true << 0x30u << strings({"cbAgentComissionare", "cbAgentPeverenn"}) << 0x30u;
    QTest::newRow("every agent") << true << 0x7Fu
                                 << strings({"cbAgentAgent", "cbAgentBankPay", "cbAgentBankPaySub",
                                             "cbAgentComissionare", "cbAgentPay", "cbAgentPaySub",
                                             "cbAgentPeverenn"})
                                 << 0x7Fu;
    QTest::newRow("no agent") << true << 0x00u << QStringList() << 0x00u;
    QTest::newRow("agent bit above the known")
            << true << 0x81u << strings({"cbAgentBankPay"}) << 0x01u;
    QTest::newRow("general tax system")
            << false << 0x01u << strings({"cbFiscalTraditional"}) << 0x01u;
    QTest::newRow("patent") << false << 0x20u << strings({"cbFiscalPatent"}) << 0x20u;
    QTest::newRow("every tax system, bits above")
            << false << 0xFFu
            << strings({"cbFiscalOnce", "cbFiscalOnceSh", "cbFiscalPatent", "cbFiscalSimple",
                        "cbFiscalSimplePlusMinus", "cbFiscalTraditional"})
            << 0x3Fu;
}

void TestRegistrationPage::flagPacking()
{
    QFETCH(bool, agents);
    QFETCH(uint, loaded);
    QFETCH(QStringList, boxes);
    QFETCH(uint, sent);

    const QString prefix = agents ? QStringLiteral("cbAgent") : QStringLiteral("cbFiscal");
    const int tag = agents ? 1057 : 1062;
    fiscal::RegData regData = sampleRegData();
    // Only the mask under test varies. The other one gets a fixed value, no agent or one tax
    // system, so that it cannot influence the result.
    regData.setAgentFlags(agents ? quint8(loaded) : 0);
    regData.setTaxes(agents ? 0x01 : quint8(loaded));
    bringUp(regData);

    QStringList checked;
    for (QCheckBox *b : m_page->findChildren<QCheckBox *>()) {
        if (b->objectName().startsWith(prefix) && b->isChecked())
            checked << b->objectName();
    }
    checked.sort();
    QCOMPARE(checked, boxes);

    // Preview sends the same properties as a registration but does not reload the form afterwards,
    // so the boxes keep their state for the second half of the test.
    click("pbPreviewPrint");
    QCOMPARE(sentValue(tag).toUInt(), sent);

    // The user's clicks pack the same way: every box off, then the expected ones on.
    for (QCheckBox *b : m_page->findChildren<QCheckBox *>()) {
        if (b->objectName().startsWith(prefix) && b->isChecked())
            ventrixtest::clickBox(b);
    }
    for (const QString &name : boxes)
        ventrixtest::clickBox(box(name));
    // Removes the first preview, so the value checked next can only come from the form as the
    // clicks left it.
    m_bus.zunder.clearReceived();
    click("pbPreviewPrint");
    QCOMPARE(sentValue(tag).toUInt(), sent);
}

// The tag lists differ by three conditions. 1036, the machine number, is sent only in automat
// mode; 1017, the operator's INN, only when not autonomous; 1101, the reason, only when it is not
// 0. The full set has 23 tags, the autonomous first registration 20, and the row without automat
// mode 22. "values" checks just the tags that a row is about.
void TestRegistrationPage::propertySets_data()
{
    QTest::addColumn<quint16>("loadedFlags");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QList<int>>("tags");
    QTest::addColumn<QVariantMap>("values");

    QTest::newRow("every condition met")
            << quint16(0) << strings({"cbAutomatMode", "cbExternalPrinter"}) << 3
            << QList<int> {1018, 1048, 1037, 1036, 1060, 1117, 1009, 1187, 1017, 1046, 1057, 1062,
                           1207, 1001, 1110, 1193, 1056, 1221, 1108, 1126, 1002, 1109, 1101}
            << byTag({{1036, QStringLiteral("A-1")},
                      {1017, TaxcomInn},
                      {1046, QStringLiteral("Общество с ограниченной ответственностью Такском")},
                      {1001, true},
                      {1221, true},
                      {1002, false},
                      {1101, 3}});
    // In autonomous mode there is no operator, yet tag 1046 is still sent, with ten zeros in place
    // of the name, while 1017 is left out altogether.
    QTest::newRow("autonomous, first registration")
            << quint16(0) << strings({"cbSeparateMode"}) << 0
            << QList<int> {1018, 1048, 1037, 1060, 1117, 1009, 1187, 1046, 1057, 1062,
                           1207, 1001, 1110, 1193, 1056, 1221, 1108, 1126, 1002, 1109}
            << byTag({{1046, QStringLiteral("0000000000")}, {1002, true}, {1001, false}});
    // The printer box keeps its check from the load while automat mode is off.
    QTest::newRow("printer without automat")
            << quint16(0x040) << QStringList() << 1
            << QList<int> {1018, 1048, 1037, 1060, 1117, 1009, 1187, 1017, 1046, 1057, 1062,
                           1207, 1001, 1110, 1193, 1056, 1221, 1108, 1126, 1002, 1109, 1101}
            << byTag({{1221, false}, {1101, 1}, {1018, UserInn}, {1037, validRegNumber()}});
}

void TestRegistrationPage::propertySets()
{
    QFETCH(quint16, loadedFlags);
    QFETCH(QStringList, boxes);
    QFETCH(int, reason);
    QFETCH(QList<int>, tags);
    QFETCH(QVariantMap, values);

    fiscal::RegData regData = sampleRegData();
    regData.setCashboxRegistrationFlags(loadedFlags);
    // Blanks around a text do not travel.
    regData.setBoxId(QStringLiteral(" A-1 "));
    bringUp(regData);
    // Makes sure the third row really starts with the printer box checked. Only then does its
    // expected false under 1221 show that the box is ignored while automat mode is off.
    QCOMPARE(box(QStringLiteral("cbExternalPrinter"))->isChecked(), loadedFlags == 0x040);
    for (const QString &name : boxes)
        ventrixtest::clickBox(box(name));
    ventrixtest::chooseItem(combo("cbRegReasonCode"), reason);

    click("pbDoRegistration");
    QCOMPARE(ventrixtest::prompts().count(), 0);
    QCOMPARE(sentTags(), tags);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Values are compared as text because a number may have another integer type after its way
        // over the bus: 3 reads "3" as an int or a long. The failing tag is printed as the
        // message.
        const QVariant value = sentValue(it.key().toInt());
        QVERIFY2(value.toString() == it.value().toString(), qPrintable(it.key()));
    }
}

void TestRegistrationPage::previewKeepsTheFormRegistrationReloads()
{
    bringUp();
    // Boxes from bringUp() are still children of the window, so the later counts are taken
    // relative to this one: preview adds one, then registration and its reload add two, which
    // makes three.
    const int boxesBefore = waitBoxes().size();
    ventrixtest::typeInto(edit("leUserName"), QStringLiteral("New name"));
    click("pbPreviewPrint");
    // A preview must change nothing: one command, no reload, and the typed name stays in the form.
    QCOMPARE(commandNames(), QStringList {QStringLiteral("activate")});
    const bus::RelaydCommand preview = m_bus.zunder.received().last();
    QCOMPARE(preview.params().value(QStringLiteral("preview")).toBool(), true);
    QCOMPARE(preview.params()
                     .value(QStringLiteral("cashier"))
                     .toMap()
                     .value(QStringLiteral("number"))
                     .toInt(),
             2);
    QCOMPARE(edit("leUserName")->text(), QStringLiteral("New name"));
    QCOMPARE(waitBoxes().size(), boxesBefore + 1);
    WaitMessageWidget *registering = waitBoxes().last();
    QCOMPARE(registering->text(), QStringLiteral("Cashbox registration"));
    QCOMPARE(registering->windowModality(), Qt::NonModal);
    QVERIFY(!registering->isVisible());
    // The fiscal core's progress reached the box.
    QProgressBar *progress = registering->findChild<QProgressBar *>();
    // The box is hidden by now, so isVisible() would be false for its child in any case.
    // isVisibleTo() asks whether the bar would be seen if the box were shown.
    QVERIFY(progress->isVisibleTo(registering));
    QCOMPARE(progress->maximum(), 100);
    QCOMPARE(progress->value(), 100);

    m_bus.zunder.clearReceived();
    click("pbDoRegistration");
    // After a success the page reads back the cashiers and the registration data. The serial is
    // already known, so the full state is not asked for. The reload replaces the typed name
    // without a question, as the prompt count at the end confirms.
    QCOMPARE(commandNames(),
             (QStringList {QStringLiteral("activate"), QStringLiteral("getcashiers"),
                           QStringLiteral("getregistrationinfo")}));
    QCOMPARE(m_bus.zunder.received().first().params().value(QStringLiteral("preview")).toBool(),
             false);
    // The load after the registration shows what the fiscal core holds.
    QCOMPARE(edit("leUserName")->text(), sampleRegData().userName());
    const QList<WaitMessageWidget *> boxes = waitBoxes();
    QCOMPARE(boxes.size(), boxesBefore + 3);
    QCOMPARE(boxes.at(boxesBefore + 1)->text(), QStringLiteral("Cashbox registration"));
    QCOMPARE(boxes.at(boxesBefore + 2)->text(), QStringLiteral("Loading Registration Data"));
    for (const WaitMessageWidget *waitBox : boxes)
        QVERIFY(!waitBox->isVisible());
    QCOMPARE(ventrixtest::prompts().count(), 0);
}

// The second reason contains tags that a message box would render if they were passed on
// unescaped, which would hide part of the fiscal core's words from the user.
void TestRegistrationPage::refusedRegistration_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("plain text") << QStringLiteral("ФН не найден");
    QTest::newRow("text with markup") << QStringLiteral("<b>ФН</b> не найден <img src=x>");
}

void TestRegistrationPage::refusedRegistration()
{
    QFETCH(QString, reason);
    bringUp();
    ventrixtest::typeInto(edit("leUserName"), QStringLiteral("edited"));
    m_bus.zunder.refuse(QStringLiteral("activate"), 0x7A, reason);

    click("pbDoRegistration");
    // A refusal must not trigger the reload that follows a success, for it would throw away the
    // values the user has to correct and send again.
    QCOMPARE(commandNames(), QStringList {QStringLiteral("activate")});
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const PromptRecorder::Prompt error = ventrixtest::prompts().last();
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.title, QStringLiteral("Registration error"));
    QCOMPARE(error.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The fiscal core's text reaches the user as it is, markup included, beside what was
    // not done; not the advice to press again, which would only be refused again.
    const QString shown = Qt::mightBeRichText(error.text) ? shownText(error.text) : error.text;
    // A message that Qt would take for rich text is read through shownText(), any other as it
    // stands, so the comparison is made with what the user sees. An unescaped "<b>" would vanish
    // on the way and the reason would not be found.
    for (const QString &said : {QStringLiteral("Регистрация не выполнена"), reason})
        QVERIFY2(shown.contains(said), qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("ещё раз")), qPrintable(shown));
    QCOMPARE(edit("leUserName")->text(), QStringLiteral("edited"));
    QVERIFY(!waitBoxes().last()->isVisible());
}

void TestRegistrationPage::registeringCashier_data()
{
    QTest::addColumn<QString>("password");
    // The fiscal core's answers to the cashier query; invalid: it refuses the list.
    QTest::addColumn<QVariant>("loaded");
    QTest::addColumn<QVariant>("onRegistering");
    // The cashier number sent; 0 when no cashier has the password, -1 without a list,
    // which leaves registration not offered.
    QTest::addColumn<int>("number");

    const QVariant usual = QVariant(cashiersAnswer({cashier(1, 30, QStringLiteral("Администратор")),
                                                    cashier(2, 58, QStringLiteral("Кассир"))}));
    // An invalid QVariant stands for a refused cashier query; scriptCashiers in the test tells it
    // from a real answer with isValid().
    const QVariant none;
    QTest::newRow("connection password") << QStringLiteral("58") << usual << usual << 2;
    QTest::newRow("other password") << QStringLiteral("30") << usual << usual << 1;
    // Two cashiers share password 58, and the later one in the list, number 5, is the one expected
    // in the command.
    const QVariant twice = QVariant(cashiersAnswer(
            {cashier(2, 58, QStringLiteral("Первый")), cashier(5, 58, QStringLiteral("Второй"))}));
    QTest::newRow("later cashier of the same password")
            << QStringLiteral("58") << twice << twice << 5;
    // "ab" does not convert to a number and counts as 0, which selects cashier 3, whose password
    // is 0, although cashier 2 comes after it in the list.
    const QVariant zero = QVariant(cashiersAnswer(
            {cashier(3, 0, QStringLiteral("Нулевой")), cashier(2, 58, QStringLiteral("Кассир"))}));
    QTest::newRow("password not a number") << QStringLiteral("ab") << zero << zero << 3;
    // Stops instead of registering in nobody's name.
    QTest::newRow("no cashier of the password") << QStringLiteral("77") << usual << usual << 0;
    QTest::newRow("cashier list not readable") << QStringLiteral("58") << none << none << -1;
}

void TestRegistrationPage::registeringCashier()
{
    QFETCH(QString, password);
    QFETCH(QVariant, loaded);
    QFETCH(QVariant, onRegistering);
    QFETCH(int, number);

    const auto scriptCashiers = [this](const QVariant &cashiers) {
        if (cashiers.isValid())
            m_bus.zunder.answer(QStringLiteral("getcashiers"), QStringLiteral("cashiers"),
                                cashiers.toMap());
        else
            m_bus.zunder.refuse(QStringLiteral("getcashiers"), 3, QStringLiteral("нет"));
    };
    // Set after the window was built and before the load, so the page has to read the password
    // from the settings later on instead of keeping the one it found when created.
    FrPortSettings().setConnPassword(password);
    scriptCashiers(loaded);
    bringUp();
    // The fields are filled by hand with valid values, so that the missing cashier list is what
    // keeps the button disabled and not an incomplete form. Choosing the operator fills in its INN
    // as well.
    if (!loaded.isValid()) {
        // Loading stopped at the cashiers: the form is still empty.
        ventrixtest::typeInto(edit("leUserInn"), UserInn);
        ventrixtest::typeInto(edit("leRegNumber"), validRegNumber());
        ventrixtest::chooseItem(combo("cbOfdName"), 1);
    }
    scriptCashiers(onRegistering);
    // Before, registration went on with the list asked for once more, or said why not.
    QCOMPARE(child<QPushButton>("pbDoRegistration")->isEnabled(), number >= 0);

    click("pbDoRegistration");
    PromptRecorder &prompts = ventrixtest::prompts();
    if (number > 0) {
        QCOMPARE(prompts.count(), 0);
        QCOMPARE(commandNames().count(QStringLiteral("activate")), 1);
        // The command is looked up by its position because the reload's commands come after it.
        const bus::RelaydCommand activate
                = m_bus.zunder.received().at(commandNames().indexOf(QStringLiteral("activate")));
        QCOMPARE(activate.params()
                         .value(QStringLiteral("cashier"))
                         .toMap()
                         .value(QStringLiteral("number"))
                         .toInt(),
                 number);
        return;
    }
    // Nothing may be registered without a known cashier. A missing list already disables the
    // button, so its click has no effect and causes no prompt; a list without a matching password
    // leaves the button usable and explains the stop in a warning.
    QVERIFY(!commandNames().contains(QStringLiteral("activate")));
    if (number < 0) {
        QCOMPARE(prompts.count(), 0);
        return;
    }
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().icon, QMessageBox::Warning);
    QCOMPARE(prompts.last().title, Attention);
    // Why, and what to look at.
    for (const QString &part :
         {QStringLiteral("Нет кассира"), QStringLiteral("пароль подключения")})
        QVERIFY2(prompts.last().text.contains(part), qPrintable(prompts.last().text));
}

// "answers" holds the replies to the three dialogs in order, and a shorter list means that the
// next dialog is cancelled: with one answer, "7", the second dialog is shown and dismissed. At
// most one of "warning" and "generated" is filled; when both are empty the page has to stop
// without a word.
void TestRegistrationPage::regNumberGeneration_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("generated");

    const QString otherInn = QStringLiteral("500100732259");
    QTest::newRow("first dialog cancelled") << QStringList() << QString() << QString();
    QTest::newRow("second dialog cancelled") << strings({"7"}) << QString() << QString();
    QTest::newRow("third dialog cancelled") << strings({"7", "123456"}) << QString() << QString();
    QTest::newRow("INN rejected") << strings({"7", "123456", "7707083894"})
                                  << QStringLiteral("Введен некорректный ИНН пользователя")
                                  << QString();
    // Eleven digits for the ordinal are more than the generator accepts, so the failure comes from
    // the calculation itself after all three dialogs were answered, with a valid INN.
    QTest::newRow("ordinal too long")
            << QStringList {QStringLiteral("12345678901"), QStringLiteral("123456"), UserInn}
            << QStringLiteral("При генерации номера возникла ошибка. Проверьте исходные данные")
            << QString();
    // Uses an INN other than the one in the form, which shows that the dialog's answer goes into
    // the number and not the form's field.
    QTest::newRow("generated") << QStringList {QStringLiteral("7"), QStringLiteral("123456"),
                                               otherInn}
                               << QString()
                               << QString::fromLatin1(fiscal::RegNumberValidator::create(
                                          "7", SerialNumber, otherInn.toLatin1()));
}

void TestRegistrationPage::regNumberGeneration()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, warning);
    QFETCH(QString, generated);

    // The button is offered for a test storage only, so the status is stored with release false.
    // This also starts the automatic load, and no bringUp() is needed.
    storeFsStatusObject(Serial, sampleFsStatus(false));
    QTRY_VERIFY(child<QPushButton>("pbGenerateRegNumber")->isVisible());
    // Waits until the load has filled the form. If it came later, it would overwrite the
    // registration number typed below.
    QTRY_COMPARE(edit("leUserInn")->text(), UserInn);
    const QString before = QStringLiteral("0000000009999999");
    ventrixtest::typeInto(edit("leRegNumber"), before);
    PromptRecorder &prompts = ventrixtest::prompts();
    prompts.clear();
    m_bus.zunder.clearReceived();

    // All replies are queued in advance because the dialogs open one after another during the
    // press, when the test cannot step in.
    for (const QString &answer : answers)
        prompts.answerNextText(answer);
    click("pbGenerateRegNumber");

    // Each dialog is shown once the one before has been answered.
    const int inputs = qMin(answers.size() + 1, 3);
    const QList<PromptRecorder::Prompt> shown = prompts.prompts();
    const QStringList labels
            = {QStringLiteral("Введите порядковый номер кассы"),
               QStringLiteral("Введите заводской номер кассы"), QStringLiteral("ИНН")};
    // The serial is suggested as a number, "123456" without its leading zeros, and the INN is
    // taken from the form; the ordinal has no suggestion.
    const QStringList initial = {QString(), QString::number(SerialNumber), UserInn};
    QVERIFY(shown.size() >= inputs);
    for (int i = 0; i < inputs; ++i) {
        QCOMPARE(shown.at(i).kind, PromptRecorder::Prompt::Text);
        QCOMPARE(shown.at(i).title, QStringLiteral("Создание рег. номера"));
        QCOMPARE(shown.at(i).text, labels.at(i));
        QCOMPARE(shown.at(i).initial, initial.at(i));
        QCOMPARE(shown.at(i).echo, QLineEdit::Normal);
    }
    // What follows the dialogs is the outcome: one warning, one message with the new number, or
    // nothing after a cancel.
    const QList<PromptRecorder::Prompt> messages = shown.mid(inputs);
    if (!warning.isEmpty()) {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().icon, QMessageBox::Warning);
        QCOMPARE(messages.first().title, Attention);
        QCOMPARE(messages.first().text, warning);
    } else if (!generated.isEmpty()) {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().icon, QMessageBox::Information);
        QCOMPARE(messages.first().title, QStringLiteral("REG"));
        QCOMPARE(messages.first().text, generated);
    } else {
        QVERIFY(messages.isEmpty());
    }
    // The field changes only on success. A cancel or an error leaves the earlier number in place,
    // and in no case is anything sent, since the number is calculated locally.
    QCOMPARE(edit("leRegNumber")->text(), generated.isEmpty() ? before : generated);
    QVERIFY(m_bus.zunder.received().isEmpty());
}

// Before, it said in words of its own that the bus was not reachable, and no button.
void TestRegistrationPage::registrationWithoutTheBusSaysSo()
{
    // The load needs a working bus, so the form is brought up first and the broker stopped
    // afterwards.
    bringUp();
    m_bus.broker.stop();
    // The loss of the broker is noticed with some delay, hence the long limit. Pressing earlier
    // would test a request that fails on the way instead of a bus already known to be down, and
    // busProblem() would give no text to compare with.
    QTRY_VERIFY_WITH_TIMEOUT(!ventrixtest::root().busProblem().isEmpty(), 20000);

    click("pbDoRegistration");
    QCOMPARE(ventrixtest::prompts().count(), 1);
    const PromptRecorder::Prompt error = ventrixtest::prompts().last();
    QCOMPARE(error.title, QStringLiteral("Registration error"));
    // The status bar's words, what was not done and the button.
    for (const QString &said :
         {ventrixtest::root().busProblem(), QStringLiteral("Регистрация не выполнена"),
          QStringLiteral("\"Выполнить регистрацию\"")})
        QVERIFY2(error.text.contains(said), qPrintable(error.text));
}

VENTRIX_TEST_MAIN(TestRegistrationPage)
#include "tst_registrationpage.moc"
