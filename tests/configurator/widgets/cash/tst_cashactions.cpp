// The cash page's actions against the scripted register: each button's wait box, the mode
// the register is brought into, the command with its bytes, the answer's message and what
// follows it; input refused before anything is sent; device errors.

#include "cashpagerig.h"

#include "support/shorttimings.h"
#include "support/ventrixtestroot.h"

#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace cashtest;

namespace {

// Marks the rows whose button sends its command at once; action() then expects no state read or
// mode change ahead of it.
constexpr quint8 NoModeChange = 0xFF;

using Codes = QList<quint8>;
using Prepare = std::function<void(CashPageRig &)>;

// The size must not be below the length of the bytes. "Хлеб" is 4 bytes in CP866, so padding it to
// 64 adds 60 zeros.
QByteArray padded(QByteArray bytes, int size)
{
    bytes.append(size - bytes.size(), '\0');
    return bytes;
}

// The register sits in the select mode and reaches the mode it is asked for.
void registerEntersModes(quint8 mode)
{
    // The one-time answer serves the first state read and the standing one all later reads. The
    // script reports the given mode whatever was asked for, so a test has to check the parameter
    // of EnterMode itself.
    reg().answerOnce(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x00));
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(mode));
}

// The cash tab asks for the cash totals the first time it is shown; their answers are in
// once the shift totals show.
void showCashTab(CashPageRig &rig)
{
    // Scripted before the tab is shown, because showing it sends the request.
    reg().answer(FrCommand::ShiftTotals, QByteArray::fromHex("5500"
                                                             "00000000001000"
                                                             "00000000000250"));
    rig.showTab("tabInOutMoney");
    QTRY_VERIFY(!rig.widget<QLineEdit>("leKktCycleSumm1")->text().isEmpty());
    // Drops the requests made by the tab itself, so that commands() afterwards holds just what the
    // button under test caused.
    reg().forget();
}

QList<PromptRecorder::Prompt> informations()
{
    QList<PromptRecorder::Prompt> found;
    for (const PromptRecorder::Prompt &prompt : prompts().prompts()) {
        // Warnings, questions and the text prompt for a comment are left out, so a test can count
        // success messages while other prompts are recorded too.
        if (prompt.kind == PromptRecorder::Prompt::Message
            && prompt.icon == QMessageBox::Information)
            found << prompt;
    }
    return found;
}

bool waitForPrompts(int count)
{
    // Surplus prompts also end the wait; callers that need an exact number compare it afterwards.
    // False comes back after ten seconds without enough prompts.
    return QTest::qWaitFor([count] { return prompts().count() >= count; }, 10000);
}

} // namespace

// Qt Test keeps column values as variants, which need the type declared before addColumn and
// QFETCH use it.
Q_DECLARE_METATYPE(Prepare)

class TestCashActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this pair around each data row, so every row starts with a fresh script, empty
    // records and the link up. A slot ending in _data supplies the rows for the slot of the same
    // name.
    void init();
    void cleanup();

    void action_data();
    void action();
    void inputRefused_data();
    void inputRefused();
    void deviceError_data();
    void deviceError();
    void openCheckOffersItsCancel_data();
    void openCheckOffersItsCancel();
    void failedModeChangeSendsNothing_data();
    void failedModeChangeSendsNothing();
    void declinedConnectionSendsNothing();
    void buttonsOfAnyModeAskWhenTheLinkIsDown_data();
    void buttonsOfAnyModeAskWhenTheLinkIsDown();
    void declinedAgainAtTheRestartOpensNoCheckLater();
    void secondButtonReplacesTheFirst();
    void anyCheckCloseAnswerEndsThePendingAction();
};

void TestCashActions::init()
{
    QVERIFY(startTest(true));
}

void TestCashActions::cleanup()
{
    // The rig is a local of the test function and is already destroyed here, so no page is left to
    // react when the link goes down.
    endTest();
}

void TestCashActions::action_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<Prepare>("prepare");
    // The expected mode is compared with the first byte of EnterMode's parameters, while followUps
    // lists what must be sent after the action's own command, in order.
    QTest::addColumn<quint8>("mode");
    QTest::addColumn<QString>("waitText");
    QTest::addColumn<quint8>("code");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Codes>("followUps");

    const QString toRegistration = text("Перевод ККТ в кассовый режим(регистрации)");
    const Prepare nothing = [](CashPageRig &) {};

    QTest::newRow("cash in") << QByteArray("pbIntroduction") << Prepare([](CashPageRig &rig) {
        showCashTab(rig);
        // Sums travel as hundredths with two decimal digits to a byte. 12.34 becomes 1234, filled
        // up to six bytes: 00 00 00 00 12 34.
        rig.setValue("sbInOutSumm", 12.34);
    }) << quint8(1) << toRegistration
                             << FrCommand::CashIn << QByteArray::fromHex("000000001234")
                             << text("Внесение выполнено") << Codes {FrCommand::CashInDrawer};
    QTest::newRow("cash out") << QByteArray("pbEncashment") << Prepare([](CashPageRig &rig) {
        showCashTab(rig);
        // 500 is 50000 hundredths, hence 00 00 00 05 00 00. As with cash in, a request for the
        // cash in the drawer must follow.
        rig.setValue("sbInOutSumm", 500);
    }) << quint8(1) << toRegistration
                              << FrCommand::CashOut << QByteArray::fromHex("000000050000")
                              << text("Выплата выполнена") << Codes {FrCommand::CashInDrawer};
    QTest::newRow("card payment") << QByteArray("pbRegCheckPayment")
                                  << Prepare([](CashPageRig &rig) {
                                         rig.showTab("tabPayment");
                                         // The entry at index 1 is sent as 02 in the second byte.
                                         // The sum takes the last five bytes here, 150 giving 00
                                         // 00 01 50 00.
                                         rig.choose("cbCheckPayType", 1);
                                         rig.setValue("sbCheckPaySumm", 150);
                                     })
                                  << quint8(1) << toRegistration << FrCommand::Payment
                                  << QByteArray::fromHex("00020000015000")
                                  << text("Оплата зарегистрирована") << Codes {};
    // The byte sent for the check type is not simply the index plus one, as it is for the payment
    // types: index 2 gives 04.
    QTest::newRow("purchase check open")
            << QByteArray("pbCheckOpen")
            << Prepare([](CashPageRig &rig) { rig.choose("cbCheckType", 2); }) << quint8(1)
            << toRegistration << FrCommand::OpenCheck << QByteArray::fromHex("0004")
            << text("Чек успешно открыт") << Codes {};
    QTest::newRow("check cancel") << QByteArray("pbCancelCheck") << nothing << quint8(1)
                                  << toRegistration << FrCommand::CancelCheck << QByteArray()
                                  << text("Чек успешно отменен(аннулирован)") << Codes {};
    QTest::newRow("check close") << QByteArray("pbCloseCheck") << Prepare([](CashPageRig &rig) {
        // Index 4 is sent as 05, and 1000.5 as 100050 hundredths in five bytes: 00 00 10 00 50.
        rig.choose("cbCloseCheckPayType", 4);
        rig.setValue("sbCloseCheckSumm", 1000.5);
    }) << quint8(1) << toRegistration
                                 << FrCommand::CloseCheck << QByteArray::fromHex("00050000100050")
                                 << text("Чек успешно закрыт") << Codes {};
    // The name, the price, the quantity, the discount's sum type, kind and sum, tax,
    // section, the code and a closing zero.
    QTest::newRow("position storno") << QByteArray("pbPosCancel") << Prepare([](CashPageRig &rig) {
        rig.showTab("tabRegPosition");
        rig.type("lePosProductName", text("Хлеб"));
        // The price 54.5 is sent as 5450 hundredths in six bytes, and the discount of 5 below as
        // 500 in the same width.
        rig.setValue("sbPositionSumm", 54.5);
        // Quantities are counted in thousandths, not hundredths: 2.5 becomes 2500, sent in five
        // bytes as 00 00 00 25 00.
        rig.setValue("sbPositionProductCount", 2.5);
        rig.choose("cbDiscountType", 1);
        rig.setValue("sbDiscauntSumm", 5);
        rig.setValue("sbFiscalNumber", 2);
        rig.setValue("sbSection", 3);
        // The 13 digits go out as text, and padded() adds three zero bytes to fill the 16-byte
        // field.
        rig.type("leBarcode", text("4600000000001"));
    }) << quint8(1) << toRegistration << FrCommand::PositionStorno
                                     << QByteArray::fromHex("00") + padded(cp866("Хлеб"), 64)
                                                + QByteArray::fromHex("000000005450"
                                                                      "0000002500"
                                                                      "01"
                                                                      "01"
                                                                      "000000000500"
                                                                      "02"
                                                                      "03")
                                                + padded("4600000000001", 16) + QByteArray(1, '\0')
                                     << text("Отмена позиции выполнена") << Codes {};
    // The reply is queued before the click, since the comment is asked for while the click is
    // handled. It follows the zero byte in CP866 without any padding.
    QTest::newRow("shift open with a comment")
            << QByteArray("pbCycleOpen")
            << Prepare([](CashPageRig &) { prompts().answerNextText(text("Смена Иванова")); })
            << quint8(1) << text("Перевод ККТ в режим регистрации") << FrCommand::OpenShift
            << QByteArray(1, '\0') + cp866("Смена Иванова") << text("Смена успешно открыта")
            << Codes {};
    // With no reply queued the comment prompt counts as cancelled. The shift is opened all the
    // same, and the parameters shrink to the single zero byte.
    QTest::newRow("shift open, comment cancelled")
            << QByteArray("pbCycleOpen") << nothing << quint8(1)
            << text("Перевод ККТ в режим регистрации") << FrCommand::OpenShift
            << QByteArray(1, '\0') << text("Смена успешно открыта") << Codes {};
    QTest::newRow("shift close") << QByteArray("pbCloseCycle") << nothing << quint8(3)
                                 << text("Перевод ККТ в режим закрытия смены")
                                 << FrCommand::ReportWithClearing << QByteArray()
                                 << text("Смена успешно закрыта") << Codes {};
    // The empty wait text is an expectation too: a command that needs no mode change must show no
    // box.
    QTest::newRow("last check again") << QByteArray("pbPrintLastCheck") << nothing << NoModeChange
                                      << QString() << FrCommand::PrintLastCheck << QByteArray()
                                      << text("Последний чек был успешно напечатан") << Codes {};
}

void TestCashActions::action()
{
    QFETCH(QByteArray, button);
    QFETCH(Prepare, prepare);
    QFETCH(quint8, mode);
    QFETCH(QString, waitText);
    QFETCH(quint8, code);
    QFETCH(QByteArray, params);
    QFETCH(QString, message);
    QFETCH(Codes, followUps);

    // The script has to be in place before the rig exists, because preparing the page can already
    // send requests.
    registerEntersModes(mode);
    CashPageRig rig;
    prepare(rig);
    rig.click(button.constData());
    // Compared without waiting: the box must be up by the time the click returns.
    QCOMPARE(rig.waitText(), waitText);

    QTRY_COMPARE(informations().size(), 1);
    const PromptRecorder::Prompt info = informations().first();
    QCOMPARE(info.text, message);
    QCOMPARE(info.title, QStringLiteral("Инфо"));
    QCOMPARE(info.icon, QMessageBox::Information);
    QCOMPARE(info.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(info.parent.data(), &rig.page());

    // Follow-ups may go out after the message has been shown, hence the retry. The sum of lists
    // also fixes their order, with the action's command first.
    QTRY_COMPARE(commands(), Codes {code} + followUps);
    // value(0) yields an empty array when the command never came, which would match a row without
    // parameters; the comparison of commands() above rules that out.
    QCOMPARE(paramsOf(code).value(0), params);
    if (mode == NoModeChange) {
        // codes() is unfiltered, unlike commands(), so the command being first proves that no
        // state read came before it.
        QCOMPARE(reg().codes().first(), code);
        QCOMPARE(rig.waitTexts(), QStringList());
    } else {
        // The remaining parameter bytes of EnterMode are not compared.
        QCOMPARE(paramsOf(FrCommand::EnterMode).value(0).left(1), QByteArray(1, char(mode)));
    }
    // The answer closed the box of a follow-up request; that of the action closed when
    // the register reached its mode.
    QTRY_COMPARE(rig.waitText(), QString());
    // Counted again once the follow-ups are through, as their answers must not bring a second
    // message.
    QCOMPARE(informations().size(), 1);
    // Only opening a shift asks something first: its comment.
    if (button == "pbCycleOpen") {
        // The comment prompt and the success message make two, and the comment has to be the
        // first.
        QCOMPARE(prompts().count(), 2);
        const PromptRecorder::Prompt comment = prompts().prompts().first();
        QCOMPARE(comment.kind, PromptRecorder::Prompt::Text);
        QCOMPARE(comment.title, text("Открытие смены"));
        QCOMPARE(comment.text, text("Введите комментарий для отчета об открытии смены"));
        QCOMPARE(comment.echo, QLineEdit::Normal);
        QCOMPARE(comment.initial, QString());
    } else {
        QCOMPARE(prompts().count(), 1);
    }
}

void TestCashActions::inputRefused_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("tabAfter");

    QTest::newRow("payment of nothing")
            << QByteArray("pbRegCheckPayment") << Prepare([](CashPageRig &rig) {
                   rig.showTab("tabPayment");
                   rig.setValue("sbCheckPaySumm", 0);
               })
            << text("Введите корректную сумму оплаты") << "tabPayment";
    // Captures by value, because the row runs after action data has been built and this function
    // has returned; the pointers stay valid as they point to string literals. Each of the three
    // rows spoils a single input, so its warning tells which check stopped it.
    const auto byPrescription = [](const char *reason, const char *number, double sum) {
        return Prepare([=](CashPageRig &rig) {
            rig.showTab("tabCorrectionCheck");
            rig.choose("cbCorrectionType", 1);
            rig.type("leCorrectionReasonName", text(reason));
            rig.type("leCorrectionReasonDocNumber", text(number));
            rig.setValue("sbCorrectionCheckSumm", sum);
        });
    };
    QTest::newRow("prescription without its basis")
            << QByteArray("pbCorrectionCheck") << byPrescription("", "12", 100)
            << text("Введите основание для коррекции") << "tabCorrectionCheck";
    QTest::newRow("prescription without its number")
            << QByteArray("pbCorrectionCheck") << byPrescription("Предписание", "", 100)
            << text("Введите номер документа основания для коррекции") << "tabCorrectionCheck";
    QTest::newRow("prescription of nothing")
            << QByteArray("pbCorrectionCheck") << byPrescription("Предписание", "12", 0)
            << text("Введите корректную сумму коррекции") << "tabCorrectionCheck";
    // The correction type is left as the page sets it, and neither basis nor number is typed: the
    // sum alone is complained about.
    QTest::newRow("own correction of nothing")
            << QByteArray("pbCorrectionCheck")
            << Prepare([](CashPageRig &rig) { rig.showTab("tabCorrectionCheck"); })
            << text("Введите корректную сумму коррекции") << "tabCorrectionCheck";
    // The one row in which the page changes the tab: the warning sends the user from the position
    // to the tab with the check's tags.
    QTest::newRow("position before the check's tags")
            << QByteArray("pbRegPosition")
            << Prepare([](CashPageRig &rig) { rig.showTab("tabRegPosition"); })
            << text("Перед регистрацией первой позиции необходимо выполнить отправку "
                    "реквизитов чека")
            << "tabMainRekvs";
}

void TestCashActions::inputRefused()
{
    QFETCH(QByteArray, button);
    QFETCH(Prepare, prepare);
    QFETCH(QString, warning);
    QFETCH(QString, tabAfter);

    CashPageRig rig;
    prepare(rig);
    rig.click(button.constData());
    // No retry here, since the refusal must come within the click itself.
    QCOMPARE(prompts().count(), 1);
    QCOMPARE(prompts().last().text, warning);
    QCOMPARE(prompts().last().title, QStringLiteral("Внимание"));
    QCOMPARE(prompts().last().icon, QMessageBox::Warning);
    QCOMPARE(rig.widget<QTabWidget>("mainTabWidget")->currentWidget()->objectName(), tabAfter);
    // The recorded list also covers a box that was shown and closed again at once, which
    // waitText() would miss.
    QCOMPARE(rig.waitTexts(), QStringList());
    // Gives a command sent by mistake the time to reach the register before its absence is
    // checked.
    QTest::qWait(100);
    QVERIFY(reg().codes().isEmpty());
    QCOMPARE(reg().clearRequests(), 0);
}

void TestCashActions::deviceError_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<quint8>("code");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("bufferCleared");

    const Prepare toPayment = [](CashPageRig &rig) { rig.showTab("tabPayment"); };
    const Prepare nothing = [](CashPageRig &) {};
    // The leading space matters, as the hint is appended directly to the error text.
    const QString printHint = text(" Для печати чека нажмите кнопку 'Печать последнего чека'");

    // The answers are 55, the result code and, in the long form, one more byte: 55 67 00 carries
    // result 67.
    QTest::newRow("out of paper on a payment")
            << QByteArray("pbRegCheckPayment") << toPayment << FrCommand::Payment
            << QByteArray::fromHex("556700") << frErrorText(FrResult::NoPaper) + printHint << true;
    // The short form has no third byte, yet for a printer error the hint and the clearing of the
    // buffer stay the same.
    QTest::newRow("printer error, two bytes")
            << QByteArray("pbCloseCheck") << nothing << FrCommand::CloseCheck
            << QByteArray::fromHex("5569") << frErrorText(FrResult::PrinterFailure) + printHint
            << true;
    // Result e0 depends on the command. On a close it has a text of its own and leaves the buffer
    // alone; the next row expects the general text and a clearing on a payment.
    QTest::newRow("wrong tax system on a close")
            << QByteArray("pbCloseCheck") << nothing << FrCommand::CloseCheck
            << QByteArray::fromHex("55e000")
            << text("Для чека выбрана некорректная система налогообложения") << false;
    QTest::newRow("the same code on a payment")
            << QByteArray("pbRegCheckPayment") << toPayment << FrCommand::Payment
            << QByteArray::fromHex("55e000") << frErrorText(FrResult::WrongTax) << true;
    QTest::newRow("check open refused")
            << QByteArray("pbCheckOpen") << nothing << FrCommand::OpenCheck
            << QByteArray::fromHex("550100") << text("Ошибка открытия чека. ") + frErrorText(0x01)
            << true;
    // The length decides here: with three bytes, as in the row before, the text gets its prefix
    // and the buffer is cleared; with two, neither happens.
    QTest::newRow("two bytes: the text only")
            << QByteArray("pbCheckOpen") << nothing << FrCommand::OpenCheck
            << QByteArray::fromHex("559b") << frErrorText(FrResult::CheckOpen) << false;
    // A lone 55 holds no result code, and the page is expected to treat it as result 0xFF.
    QTest::newRow("an answer that is no result")
            << QByteArray("pbCancelCheck") << nothing << FrCommand::CancelCheck
            << QByteArray::fromHex("55") << frErrorText(0xFF) << true;
    QTest::newRow("result 0 shows nothing")
            << QByteArray("pbCancelCheck") << nothing << FrCommand::CancelCheck
            << QByteArray::fromHex("550000") << QString() << false;
}

void TestCashActions::deviceError()
{
    QFETCH(QByteArray, button);
    QFETCH(Prepare, prepare);
    QFETCH(quint8, code);
    QFETCH(QByteArray, error);
    QFETCH(QString, warning);
    QFETCH(bool, bufferCleared);

    registerEntersModes(1);
    // Refuses the first such command only, so the refusal cannot repeat if something were sent
    // again.
    reg().refuseWithOnce(code, error);
    CashPageRig rig;
    prepare(rig);
    rig.click(button.constData());
    QTRY_COMPARE(commands(), Codes {code});
    // The mode change cleared the buffer once; the error may clear it again.
    const int clears = bufferCleared ? 2 : 1;
    if (warning.isEmpty()) {
        // A missing prompt cannot be waited for, so a fixed pause stands in before the count is
        // checked.
        QTest::qWait(200);
        QCOMPARE(prompts().count(), 0);
    } else {
        QVERIFY(waitForPrompts(1));
        QCOMPARE(prompts().count(), 1);
        QCOMPARE(prompts().last().text, warning);
        QCOMPARE(prompts().last().title, QStringLiteral("Внмиание!"));
        QCOMPARE(prompts().last().icon, QMessageBox::Warning);
    }
    QTRY_COMPARE(reg().clearRequests(), clears);
    // The retry above stops as soon as the number is reached; the pause and second comparison
    // catch one clearing too many.
    QTest::qWait(100);
    QCOMPARE(reg().clearRequests(), clears);
    QCOMPARE(rig.waitText(), QString());
}

void TestCashActions::openCheckOffersItsCancel_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<Codes>("sent");

    QTest::newRow("cancelled") << true << (Codes {FrCommand::Payment, FrCommand::CancelCheck});
    QTest::newRow("left open") << false << Codes {FrCommand::Payment};
}

void TestCashActions::openCheckOffersItsCancel()
{
    QFETCH(bool, cancel);
    QFETCH(Codes, sent);

    registerEntersModes(1);
    reg().refuseWithOnce(0x99, QByteArray::fromHex("559b00"));
    // Queued before the click so that the question is answered the moment it appears.
    prompts().answerNext(cancel ? QMessageBox::Yes : QMessageBox::No);
    CashPageRig rig;
    rig.showTab("tabPayment");
    rig.click("pbRegCheckPayment");
    QVERIFY(waitForPrompts(1));
    const PromptRecorder::Prompt question = prompts().prompts().first();
    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(question.title, QStringLiteral("Внмиание!"));
    QCOMPARE(question.text, text("Операция невозможна при открытом чеке. Выполнить отмену "
                                 "текущего чека сейчас?"));
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    // A cancelled check cannot be taken back: Enter alone leaves it open.
    QCOMPARE(question.defaultButton, QMessageBox::No);
    if (cancel) {
        // The cancel goes through a mode change of its own, and its box must be up as soon as the
        // question has been answered.
        QCOMPARE(rig.waitText(), text("Перевод ККТ в кассовый режим(регистрации)"));
        QTRY_COMPARE(informations().size(), 1);
        QCOMPARE(informations().first().text, text("Чек успешно отменен(аннулирован)"));
    }
    QTest::qWait(100);
    QCOMPARE(commands(), sent);
    // The open check stays as it is until the user decides: the buffer is not cleared.
    QCOMPARE(reg().clearRequests(), sent.size());
}

void TestCashActions::failedModeChangeSendsNothing_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<quint8>("mode");
    QTest::addColumn<QStringList>("warnings");

    const QString refused
            = text("При смене режима произошла ошибка. ") + frErrorText(FrResult::NotInThisMode);
    QTest::newRow("check open") << QByteArray("pbCheckOpen") << quint8(1) << QStringList {refused};
    // Closing a shift adds a warning of its own after the general one, so two are expected in this
    // order.
    QTest::newRow("shift close") << QByteArray("pbCloseCycle") << quint8(3)
                                 << QStringList {
                                            refused,
                                            text("Ошибка перевода ККТ в режимя снятия Z отчета")};
}

void TestCashActions::failedModeChangeSendsNothing()
{
    QFETCH(QByteArray, button);
    QFETCH(quint8, mode);
    QFETCH(QStringList, warnings);

    // The state stays 0x00 for good and every mode request is refused, so the mode is never
    // reached.
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x00));
    reg().refuse(FrCommand::EnterMode, FrResult::NotInThisMode);
    CashPageRig rig;
    rig.click(button.constData());
    QVERIFY(waitForPrompts(warnings.size()));
    QStringList shown;
    for (const PromptRecorder::Prompt &prompt : prompts().prompts())
        shown << prompt.text;
    QCOMPARE(shown, warnings);
    // Shows that the change was really tried, with the right mode, and not merely skipped.
    QCOMPARE(paramsOf(FrCommand::EnterMode).value(0).left(1), QByteArray(1, char(mode)));
    QTest::qWait(100);
    QCOMPARE(commands(), Codes {});
    QCOMPARE(rig.waitText(), QString());
}

void TestCashActions::declinedConnectionSendsNothing()
{
    reg().stop();
    CashPageRig rig;
    // No answer is queued for the question about the link, so the test relies on the recorder
    // declining it.
    rig.click("pbCheckOpen");
    QCOMPARE(prompts().count(), 1);
    QCOMPARE(prompts().last().title, QStringLiteral("Внмиание"));
    QVERIFY(prompts().last().text.startsWith(
            text("В настоящее время соединение с ККТ не установлено.")));
    QCOMPARE(rig.waitText(), QString());
    // Together with the empty waitText() this shows that the box did appear and was closed again
    // after the refusal.
    QCOMPARE(rig.waitTexts(), QStringList {text("Перевод ККТ в кассовый режим(регистрации)")});
    QVERIFY(!reg().isConnected());
    QVERIFY(reg().codes().isEmpty());
}

void TestCashActions::buttonsOfAnyModeAskWhenTheLinkIsDown_data()
{
    QTest::addColumn<QByteArray>("tab");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("agree");
    QTest::addColumn<Codes>("sent");
    QTest::addColumn<QString>("message");

    const QByteArray cash("tabInOutMoney");
    const QByteArray check("tabMainRekvs");
    // The order counts: the cash in the drawer is requested before the shift totals.
    const Codes totals {FrCommand::CashInDrawer, FrCommand::ShiftTotals};
    QTest::newRow("cash totals, yes")
            << cash << QByteArray("pbKKTMoneyRequest") << true << totals << QString();
    QTest::newRow("cash totals, no")
            << cash << QByteArray("pbKKTMoneyRequest") << false << Codes {} << QString();
    QTest::newRow("last check, yes")
            << check << QByteArray("pbPrintLastCheck") << true << Codes {FrCommand::PrintLastCheck}
            << text("Последний чек был успешно напечатан");
    QTest::newRow("last check, no")
            << check << QByteArray("pbPrintLastCheck") << false << Codes {} << QString();
}

// They need no mode, but a link all the same: like every other button of the page they
// offer it first.
void TestCashActions::buttonsOfAnyModeAskWhenTheLinkIsDown()
{
    QFETCH(QByteArray, tab);
    QFETCH(QByteArray, button);
    QFETCH(bool, agree);
    QFETCH(Codes, sent);
    QFETCH(QString, message);
    reg().stop();
    QTRY_VERIFY(!reg().isConnected());
    CashPageRig rig;
    rig.showTab(tab.constData());
    // Queued after the tab is shown. The count of one below therefore also shows that opening the
    // cash tab without a link asks nothing.
    prompts().answerNext(agree ? QMessageBox::Yes : QMessageBox::No);

    rig.click(button.constData());
    QCOMPARE(prompts().count(), 1);
    QCOMPARE(prompts().last().icon, QMessageBox::Question);
    QCOMPARE(prompts().last().title, QStringLiteral("Внмиание"));
    QCOMPARE(prompts().last().text, text("В настоящее время соединение с ККТ не установлено. "
                                         "Установить связь с localhost:3333?"));
    if (!agree) {
        QTest::qWait(100);
        // Stricter than not being connected: after a refusal the link must not even have been
        // started.
        QVERIFY(!reg().isStarted());
        QVERIFY(reg().codes().isEmpty());
        QCOMPARE(rig.waitText(), QString());
        return;
    }
    QTRY_COMPARE(commands(), sent);
    if (!message.isEmpty())
        QTRY_COMPARE(prompts().last().text, message);
    QTRY_COMPARE(rig.waitText(), QString());
}

void TestCashActions::declinedAgainAtTheRestartOpensNoCheckLater()
{
    // kovar is down: the link offered starts but does not come up, and the register
    // never tells its state, so the mode change starts over and asks again.
    reg().stop();
    QTRY_VERIFY(!reg().isConnected());
    reg().setLinkUp(false);
    // A failing check returns from the test early; the guard still restores the link setting,
    // which the next test's startTest relies on to connect.
    const auto linkBack = qScopeGuard([] { reg().setLinkUp(true); });
    reg().hold(FrCommand::DeviceState);
    constexpr int RestartMs = 300;
    ventrixtest::setTiming(&VentrixTimings::stateRereadMs, 20);
    // Overrides the ten minutes set by startTest, so that the restart happens within the test; the
    // next init() puts the long value back.
    ventrixtest::setTiming(&VentrixTimings::modeRestartMs, RestartMs);
    CashPageRig rig;
    // Answers are used in order: yes to the question raised by the click, no to the one raised at
    // the restart.
    prompts().answerNext(QMessageBox::Yes);
    prompts().answerNext(QMessageBox::No);

    rig.click("pbCheckOpen");
    // The question comes back at the restart; the bound only turns one that never comes
    // into a failure.
    QTRY_COMPARE_WITH_TIMEOUT(prompts().count(), 2, 30000);
    QCOMPARE(prompts().last().text, prompts().prompts().first().text);
    QCOMPARE(rig.waitText(), QString());

    // kovar is back, and the user connects from the main window.
    reg().hold(FrCommand::DeviceState, false);
    registerEntersModes(1);
    reg().setLinkUp(true);
    QTest::mouseClick(rig.page().window()->findChild<QToolButton *>(QStringLiteral("tbConnect")),
                      Qt::LeftButton);
    QTRY_VERIFY(reg().isConnected());
    // 600 ms, twice the restart time: a mode change that outlived the refusal would have started
    // over by then and sent the open check.
    QTest::qWait(2 * RestartMs);
    QVERIFY(!reg().codes().contains(FrCommand::OpenCheck));
    QVERIFY(informations().isEmpty());
    QCOMPARE(prompts().count(), 2);
    QCOMPARE(rig.waitText(), QString());
}

void TestCashActions::secondButtonReplacesTheFirst()
{
    registerEntersModes(1);
    // Withholding the answer keeps the first action pending while the second button is clicked.
    reg().hold(FrCommand::OpenCheck);
    CashPageRig rig;
    rig.click("pbCheckOpen");
    QTRY_COMPARE(commands(), Codes {FrCommand::OpenCheck});
    // The last check goes at once, behind the open check.
    rig.click("pbPrintLastCheck");
    reg().release();
    QVERIFY(waitForPrompts(1));
    // Both commands reach the register, but only the second has its message shown. The extra
    // parentheses keep the comma in the list from splitting the macro's arguments.
    QTRY_COMPARE(commands(), (Codes {FrCommand::OpenCheck, FrCommand::PrintLastCheck}));
    QCOMPARE(prompts().count(), 1);
    QCOMPARE(prompts().last().text, text("Последний чек был успешно напечатан"));
}

void TestCashActions::anyCheckCloseAnswerEndsThePendingAction()
{
    registerEntersModes(1);
    reg().hold(FrCommand::CloseCheck);
    CashPageRig rig;
    // Unlike the open check in the test before, the answer to a close ends whatever action is
    // pending, here the print that replaced it.
    rig.click("pbCloseCheck");
    QTRY_COMPARE(commands(), Codes {FrCommand::CloseCheck});
    rig.click("pbPrintLastCheck");
    reg().release();
    QTRY_COMPARE(commands(), (Codes {FrCommand::CloseCheck, FrCommand::PrintLastCheck}));
    // Both answers need time to arrive before the absence of any message means something.
    QTest::qWait(200);
    QCOMPARE(prompts().count(), 0);
}

VENTRIX_TEST_MAIN(TestCashActions)
#include "tst_cashactions.moc"
