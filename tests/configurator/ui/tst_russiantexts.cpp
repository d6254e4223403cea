// The configurator speaks Russian: Qt's own texts (message box buttons, the file dialog)
// from Qt's translation, found where Qt keeps it or in the profile's translations folder,
// and no English on the pages beyond names of products and units.

#include "support/foreignlistener.h"
#include "support/modalhand.h"
#include "support/promptrecorder.h"
#include "support/scriptedregistercontroller.h"
#include "support/ventrixtestroot.h"
#include "support/windowtour.h"
#include "support/zunderbusrig.h"
#include "support/zunderwaits.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "mainwindow.h"
#include "settings/frcfgsettings.h"
#include "settings/frportsettings.h"
#include "ui/uiprompts.h"

#include "taxpapers/fiscaldocpropertybase.h"
#include "zunderclient/cashier.h"
#include "zunderclient/zunderbus.h"
#include "zunderclient/zunderexternalapi.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

// Words that stay as they are in a Russian text: names of products, protocols and
// interfaces, and units.
const QStringList &allowedWords()
{
    // The list is built on the first call and returned by reference from then on. An entry has to
    // be written exactly as it appears on the page, case included: englishWords() looks up whole
    // words, and it keeps an inner slash or hyphen as part of the word, so "Wi-Fi" is one entry
    // and not two.
    static const QStringList words
            = {// Printers.
               QStringLiteral("ESC/POS"), QStringLiteral("Custom"), QStringLiteral("VKP80"),
               QStringLiteral("TG2480"), QStringLiteral("Epson"), QStringLiteral("TM-T20"),
               QStringLiteral("TM-T88"), QStringLiteral("Citizen"), QStringLiteral("CT-S310"),
               QStringLiteral("Star"), QStringLiteral("TSP100"), QStringLiteral("Posiflex"),
               QStringLiteral("PP-6900"), QStringLiteral("SNBC"), QStringLiteral("BTP-R180"),
               QStringLiteral("PNG"),
               // Networks and addresses.
               QStringLiteral("IP"), QStringLiteral("MAC"), QStringLiteral("URL"),
               QStringLiteral("HTTP"), QStringLiteral("Tcp"), QStringLiteral("Ethernet"),
               QStringLiteral("Wi-Fi"), QStringLiteral("GSM"), QStringLiteral("Email"),
               QStringLiteral("TLV"), QStringLiteral("COM"),
               // Units.
               QStringLiteral("mm"), QStringLiteral("ms"),
               // The services manager, the system's one and the account that installs it.
               QStringLiteral("svcwarden"), QStringLiteral("systemd"), QStringLiteral("root")};
    return words;
}

// The English words of text that are not on the allowed list; the computer's own names of
// its serial ports (ttyS0, ttyUSB1, COM3) are not words either.
QStringList englishWords(const QString &text)
{
    // A word starts with a Latin letter, ends with a letter or digit and has at least two
    // characters, so a lone "x" passes unnoticed. There is no word boundary in the pattern: from
    // "8N1" it takes "N1", and from "Wi-" it takes "Wi".
    static const QRegularExpression latin(QStringLiteral("[A-Za-z][A-Za-z0-9/\\-]*[A-Za-z0-9]"));
    // Anchored at both ends, so the whole word must be a port name: "COM3" and "ttyS0" match,
    // while "COM" without a number does not and passes by the allowed list instead.
    static const QRegularExpression port(QStringLiteral("^(tty[A-Za-z]*|COM)[0-9]+$"));
    QStringList found;
    auto matches = latin.globalMatch(text);
    while (matches.hasNext()) {
        const QString word = matches.next().captured();
        // The lookup is case-sensitive: "Tcp" is let through and "TCP" would be reported.
        if (!allowedWords().contains(word) && !port.match(word).hasMatch())
            found << word;
    }
    return found;
}

QString plainText(const QString &text)
{
    // Markup has to go before the words are looked for, or the tags would count as English: "<br>"
    // alone would give the word "br". Plain text is returned untouched.
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The texts widget shows that a reader takes for words: a label's, a button's, a group's
// title, the titles of a tab bar and the items of a combo box.
QStringList shownTexts(const QWidget *widget)
{
    // The first three kinds return at once with exactly one string, even an empty one. Of these, a
    // label alone goes through plainText().
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return {plainText(label->text())};
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return {button->text()};
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        return {group->title()};
    // A tab bar or combo box gives the text of all its entries, not just the current one. Any
    // other widget leaves the list empty, which pagesShowNoEnglish() takes as a sign to pass it
    // over.
    QStringList texts;
    if (const auto *bar = qobject_cast<const QTabBar *>(widget)) {
        for (int i = 0; i < bar->count(); ++i)
            texts << bar->tabText(i);
    } else if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    }
    return texts;
}

// The ways a link can fail that failedLinkSaysWhereAndWhyInRussian() sets up, one data row for
// each value.
enum class FailedLink { NobodyListens, SerialPortMissing, AnotherAccountListens };

// Takes the translators the root installed away again, so that each test starts with none.
} // namespace

// QtTest keeps the values of a data row by their meta type, so the enum must be declared before
// addColumn and QFETCH can use it. The macro specialises a Qt template and therefore stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(FailedLink)

class TestRussianTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    // QtTest pairs a slot with the one of the same name ending in _data and runs the test once for
    // each row that the latter adds.
    void messageBoxButtonsInRussian_data();
    void messageBoxButtonsInRussian();
    void fileDialogInRussian();
    void qtTranslationFromTheProfileFolder();
    void anotherLocaleReplacesTheTranslations();
    void pagesShowNoEnglish_data();
    void pagesShowNoEnglish();
    void droppedLinkSaysSoInRussian();
    void failedLinkSaysWhereAndWhyInRussian_data();
    void failedLinkSaysWhereAndWhyInRussian();
    void fiscalCoreFailuresInRussian_data();
    void fiscalCoreFailuresInRussian();

private:
    // One bus serves the whole run: initTestCase() starts it, and fiscalCoreFailuresInRussian()
    // scripts its answers. Being declared first, it is destroyed after m_silentCore.
    ZunderBusRig m_bus;
    // Pages that load when a tab is opened fail soon against a fiscal core that does not
    // answer; what they show then is part of what is looked at.
    const ZunderWaits m_silentCore {ZunderWaits::SilenceMs};
};

// Runs once before the tests, and a failure here keeps them from running. The translation files
// are checked first so that an absent file is reported as such, and not as a series of wrong texts
// further down.
void TestRussianTexts::initTestCase()
{
    QString error;
    QVERIFY2(ventrixtest::installBuiltTranslations(&error), qPrintable(error));
    // Qt's own translation is where Debian's package puts it.
    QVERIFY2(QFile::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath)
                           + QStringLiteral("/qtbase_ru.qm")),
             "qttranslations5-l10n is not installed (tools/setup)");
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

void TestRussianTexts::init()
{
    // Runs before each test and each data row. It only stores the locale; a test applies it by
    // calling setUpLocale() without an argument, before it builds the windows whose texts it
    // reads.
    QVERIFY(FrCfgSettings().setlocale(QLocale(QLocale::Russian, QLocale::Russia)));
}

void TestRussianTexts::messageBoxButtonsInRussian_data()
{
    // The set of buttons travels as an int, a type QtTest can store without a declaration, and is
    // turned back into StandardButtons in the test.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("texts");

    // The ampersands mark the keyboard shortcuts and belong to the button text, so they are part
    // of the comparison. The order of the texts in a row does not matter, since the test sorts
    // both lists.
    QTest::newRow("yes no") << int(QMessageBox::Yes | QMessageBox::No)
                            << QStringList {QStringLiteral("&Да"), QStringLiteral("&Нет")};
    QTest::newRow("yes no cancel") << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                                   << QStringList {QStringLiteral("&Да"), QStringLiteral("&Нет"),
                                                   QStringLiteral("Отмена")};
    QTest::newRow("ok cancel") << int(QMessageBox::Ok | QMessageBox::Cancel)
                               << QStringList {QStringLiteral("OK"), QStringLiteral("Отмена")};
    QTest::newRow("save close") << int(QMessageBox::Save | QMessageBox::Close)
                                << QStringList {QStringLiteral("Сохранить"),
                                                QStringLiteral("Закрыть")};
}

void TestRussianTexts::messageBoxButtonsInRussian()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, texts);
    // As the program starts: the locale of the configurator's settings.
    ventrixtest::root().setUpLocale();

    QStringList shown;
    QMessageBox::StandardButton last = QMessageBox::NoButton;
    // The hand must be ready before the question is put, because question() returns only after the
    // box has been answered. The lambda only collects what it sees; the comparisons come later, as
    // a failed QCOMPARE inside it would leave the lambda and not the test.
    ModalHand<QMessageBox> hand([&](QMessageBox *box) {
        for (QAbstractButton *button : box->buttons())
            shown << button->text();
        // The user presses the last of them.
        last = box->standardButton(box->buttons().last());
        QTest::mouseClick(box->buttons().last(), Qt::LeftButton);
    });
    // The real prompts are used here, not the recorder behind ventrixtest::prompts(), since the
    // buttons of an actual box are to be read.
    UiPrompts prompts;
    const QMessageBox::StandardButton answer
            = prompts.question(nullptr, QStringLiteral("Вопрос"), QStringLiteral("Продолжить?"),
                               QMessageBox::StandardButtons(buttons));
    QVERIFY(hand.done());
    QCOMPARE(answer, last);
    // Sorting both lists takes the order of the buttons out of the comparison; only their texts
    // count.
    shown.sort();
    texts.sort();
    QCOMPARE(shown, texts);
}

void TestRussianTexts::fileDialogInRussian()
{
    ventrixtest::root().setUpLocale();

    QString lookIn;
    QString accept;
    // The label and the button box are looked up inside Qt's own dialog, which a native file
    // dialog would not offer. Their texts are copied out while the dialog is open, and rejecting
    // it ends the call with an empty file name, which is checked below.
    ModalHand<QFileDialog> hand([&](QFileDialog *dialog) {
        lookIn = dialog->findChild<QLabel *>(QStringLiteral("lookInLabel"))->text();
        accept = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->text();
        dialog->reject();
    });
    UiPrompts prompts;
    QVERIFY(prompts.openFileName(nullptr, QStringLiteral("Файл"), QDir::tempPath(),
                                 QStringLiteral("*.bin"))
                    .isEmpty());
    QVERIFY(hand.done());
    QCOMPARE(lookIn, QStringLiteral("Перейти к:"));
    QCOMPARE(accept, QStringLiteral("&Открыть"));
}

void TestRussianTexts::qtTranslationFromTheProfileFolder()
{
    // An installation that brings Qt's translation for a language Qt itself has none for.
    const QLocale kazakh(QLocale::Kazakh, QLocale::Kazakhstan);
    // If Qt's folder had a Kazakh file, the test could not tell which of the two folders the
    // translation came from, so its absence is checked first.
    const QString qtFolder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    QVERIFY(!QFile::exists(qtFolder + QStringLiteral("/qtbase_kk.qm")));
    // The Russian file is copied under the Kazakh name. A Russian button under a Kazakh locale can
    // then come only from this copy, which shows that the profile's folder was searched.
    const QString own = FrCfgSettings().translationsPath() + QStringLiteral("/qtbase_kk.qm");
    // QFile::copy does not overwrite. A copy left by a run that stopped at a failed check would
    // make the next line fail.
    QFile::remove(own);
    QVERIFY(QFile::copy(qtFolder + QStringLiteral("/qtbase_ru.qm"), own));

    ventrixtest::root().setUpLocale(kazakh);
    // The box need not be shown: its buttons have their texts as soon as it is built, which is why
    // the locale is set before.
    QMessageBox box(QMessageBox::Question, QString(), QString(),
                    QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Да"));
    QVERIFY(QFile::remove(own));
}

void TestRussianTexts::anotherLocaleReplacesTheTranslations()
{
    // The repeated call matters for the English part below: if a translator from either call
    // stayed installed, the button there would still read "&Да".
    ventrixtest::root().setUpLocale();
    ventrixtest::root().setUpLocale();
    QMessageBox russian(QMessageBox::Question, QString(), QString(), QMessageBox::Yes);
    QCOMPARE(russian.button(QMessageBox::Yes)->text(), QStringLiteral("&Да"));

    // English has no translation: none of the Russian ones is left behind either.
    ventrixtest::root().setUpLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QMessageBox english(QMessageBox::Question, QString(), QString(), QMessageBox::Yes);
    // "&Yes" is the text in Qt's source, which appears when no installed translator knows a better
    // one.
    QCOMPARE(english.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
}

void TestRussianTexts::pagesShowNoEnglish_data()
{
    QTest::addColumn<QString>("button");
    // Without: the profile's translations folder is not there for this account, as for an
    // account that may not read another desktop user's profile.
    QTest::addColumn<bool>("profileTranslations");
    // Each mode button gives two rows, one with the profile's translations folder in place and one
    // with it moved away.
    for (const QString &button : ventrixtest::modeButtonNames()) {
        QTest::newRow(qPrintable(button)) << button << true;
        QTest::newRow(qPrintable(button + QStringLiteral(", no translations in the profile")))
                << button << false;
    }
}

void TestRussianTexts::pagesShowNoEnglish()
{
    QFETCH(QString, button);
    QFETCH(bool, profileTranslations);
    const QString folder = FrCfgSettings().translationsPath();
    const QString away = folder + QStringLiteral(".away");
    // The folder is moved before setUpLocale() looks for translations. If the move fails, the test
    // returns before the guard below exists, so nothing is moved back that was not moved away.
    if (!profileTranslations)
        QVERIFY(QDir().rename(folder, away));
    // A failed check returns from the function at once, and the guard puts the folder back on that
    // path too. It is declared before the window, so the window is gone by the time the folder
    // returns.
    const auto restore = qScopeGuard([&] {
        if (!profileTranslations)
            QDir().rename(away, folder);
    });
    ventrixtest::root().setUpLocale();
    MainWindow window(nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget *page = ventrixtest::showPage(&window, button);

    // The widgets come from three places: the frame with the mode buttons, the opened page and the
    // status bar. findChildren searches all levels below each of them.
    QList<QWidget *> widgets
            = window.findChild<QWidget *>(QStringLiteral("fModes"))->findChildren<QWidget *>();
    widgets += page->findChildren<QWidget *>();
    widgets += window.statusBar()->findChildren<QWidget *>();
    QStringList english;
    for (QWidget *widget : qAsConst(widgets)) {
        const QStringList texts = shownTexts(widget);
        // Widgets without words are dropped before a tab is opened for their sake.
        if (texts.isEmpty())
            continue;
        ventrixtest::openTabsAround(widget);
        // Asked after the tabs are opened, because a widget on a tab that lies behind another
        // counts as hidden. What is still hidden now is not on view for the user and is left out.
        if (!widget->isVisibleTo(&window))
            continue;
        for (const QString &text : texts) {
            // Findings are collected and not checked one at a time, so that one run names all the
            // English it met. The two-argument arg() fills both places in one pass, so a "%1"
            // inside a widget's text is not taken for a placeholder.
            if (!englishWords(text).isEmpty())
                english << QStringLiteral("%1: \"%2\"").arg(widget->objectName(), text);
        }
    }
    english.removeDuplicates();
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral("\n"))));
}

void TestRussianTexts::droppedLinkSaysSoInRussian()
{
    ventrixtest::root().setUpLocale();
    MainWindow window(nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ScriptedRegisterController &reg = ventrixtest::scriptedRegister();
    QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("tbConnect")), Qt::LeftButton);
    // The link comes up while the event loop runs, so the check is repeated until it holds or
    // times out. Flooding has to wait for this, as there would be no link to drop before it.
    QTRY_VERIFY(reg.isConnected());
    reg.floodLink();
    QTRY_COMPARE(window.findChild<QLabel *>(QStringLiteral("lbLinkFailure"))->text(),
                 QStringLiteral("Связь с ККТ разорвана: ККТ присылает больше, чем программа "
                                "успевает принять"));
    // The scripted register is used by later tests too, so this one ends by pressing disconnect.
    QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("tbDisconnect")),
                      Qt::LeftButton);
}

void TestRussianTexts::failedLinkSaysWhereAndWhyInRussian_data()
{
    QTest::addColumn<FailedLink>("link");
    QTest::newRow("a TCP port nobody listens on") << FailedLink::NobodyListens;
    QTest::newRow("a serial port that is not there") << FailedLink::SerialPortMissing;
    QTest::newRow("a TCP port another account listens on") << FailedLink::AnotherAccountListens;
}

// Where the link went and why it could not be made, in the status bar and below the
// question of a page that needs the link. A program of another account that took the
// register's port is sent nothing: not the password, not a byte.
void TestRussianTexts::failedLinkSaysWhereAndWhyInRussian()
{
    QFETCH(FailedLink, link);
    // Stays empty in the other two rows, which is what the last check of the test relies on.
    std::unique_ptr<ForeignListener> foreign;
    if (link == FailedLink::AnotherAccountListens) {
        // Running a listener under another account takes root rights and an existing account;
        // getpwnam() returns null when there is none. The row is then skipped, not failed.
        if (::geteuid() != 0 || !::getpwnam("nobody"))
            QSKIP("Another account's listener needs root and an account nobody");
        foreign = std::make_unique<ForeignListener>("nobody", ForeignListener::Mode::Taking);
        QVERIFY(foreign->port() != 0);
    }
    using Link = ScriptedRegisterController::Link;
    ScriptedRegisterController &reg = ventrixtest::scriptedRegister();
    // Both settings are read before anything is changed, so the guard can write them back
    // whichever row runs and wherever the test returns. Locals are destroyed in reverse order: the
    // window goes first, then the guard stops the register, and the foreign listener goes last.
    const uint port = FrPortSettings().tcpPort();
    const QString portName = FrPortSettings().portName();
    const auto restore = qScopeGuard([&] {
        reg.stop();
        reg.setLink(Link::Scripted);
        FrPortSettings().setTcpPort(port);
        FrPortSettings().setPortName(portName);
        ventrixtest::prompts().clear();
    });
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString reason;
    if (link == FailedLink::SerialPortMissing) {
        // A name inside a fresh temporary folder, so no such port can exist by chance.
        const QString missing = folder.filePath(QStringLiteral("ttyMissing"));
        FrPortSettings().setPortName(missing);
        reg.setLink(Link::Serial);
        reason = QStringLiteral("Нет связи с ККТ (%1): порт не найден").arg(missing);
    } else if (link == FailedLink::NobodyListens) {
        // The server takes a free port and shows its number, then closes at the end of this
        // branch. By the time the window connects, nobody listens there and the connection is
        // refused. The number must be read here, since a server that does not listen reports 0.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        FrPortSettings().setTcpPort(closed.serverPort());
        reg.setLink(Link::Tcp);
        reason = QStringLiteral("Нет связи с ККТ (localhost:%1): в соединении отказано")
                         .arg(closed.serverPort());
    } else {
        FrPortSettings().setTcpPort(foreign->port());
        reg.setLink(Link::Tcp);
        reason = QStringLiteral("Нет связи с ККТ (localhost:%1): на этом порту работает программа "
                                "учётной записи nobody, а не ККТ этого компьютера; пароль "
                                "подключения ей не отправлен")
                         .arg(foreign->port());
    }
    ventrixtest::root().setUpLocale();
    MainWindow window(nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("tbConnect")), Qt::LeftButton);
    // The attempt ends some time after the click, so the label is polled until it shows the
    // expected reason.
    QTRY_COMPARE(window.findChild<QLabel *>(QStringLiteral("lbLinkFailure"))->text(), reason);

    PromptRecorder &prompts = ventrixtest::prompts();
    // Cleared so that the count below covers only what the page asks. The answer is queued before
    // the click that raises the question, and No keeps the page from trying the link again.
    prompts.clear();
    prompts.answerNext(QMessageBox::No);
    QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("pbRegs")), Qt::LeftButton);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("pbCancelCheck")),
                      Qt::LeftButton);
    QCOMPARE(prompts.count(), 1);
    // The expected prompt is the page's question, a line break and then the very reason shown in
    // the status bar. The port number is filled in before the reason is appended, so arg() does
    // not touch the reason.
    QCOMPARE(prompts.last().text, QStringLiteral("В настоящее время соединение с ККТ не "
                                                 "установлено. Установить связь с "
                                                 "localhost:%1?\n")
                                                  .arg(FrPortSettings().tcpPort())
                                          + reason);
    // Checked last, when both the connection attempt and the page's question are over.
    if (foreign)
        QCOMPARE(foreign->bytesReceived(), 0);
}

void TestRussianTexts::fiscalCoreFailuresInRussian_data()
{
    // A plain literal in a QString column is stored by QtTest as a QString read from UTF-8, so the
    // rows need no conversion of their own.
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("text");

    // The 2 in this text is the result code that the test passes to refuse(). The refusal carries
    // an empty message, so the client has to find the words itself.
    QTest::newRow("refused without a word")
            << true << "Фискальное ядро отклонило запрос (результат 2)";
    QTest::newRow("silent") << false
                            << "Фискальное ядро не ответило вовремя. Проверьте, что его служба "
                               "запущена.";
}

// The pages show why a call to the fiscal core failed, as its client says it, under their
// own Russian titles.
void TestRussianTexts::fiscalCoreFailuresInRussian()
{
    QFETCH(bool, answered);
    QFETCH(QString, text);
    ventrixtest::root().setUpLocale();
    const QString command = QLatin1String(core::zunderbus::command::GET_REGISTRATION_INFO);
    // The behaviour is set before the call is made. A refused request fails with an answer, while
    // an ignored one fails only when the wait for an answer runs out, and that wait is what
    // m_silentCore is there for.
    if (answered)
        m_bus.zunder.refuse(command, 2, QString());
    else
        m_bus.zunder.ignore(command);
    const std::unique_ptr<core::ZunderExternalApi> api(
            ventrixtest::root().busController()->createZunderApi(nullptr));
    QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> properties;
    int code = 0;
    QString said;
    // The call waits for its outcome and returns false on failure, having put the explanation into
    // its last argument, which is then compared.
    QVERIFY(!api->getRegistrationInfo(core::Cashier(), properties, code, said));
    QCOMPARE(said, text);
}

// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
VENTRIX_TEST_MAIN(TestRussianTexts)
#include "tst_russiantexts.moc"
