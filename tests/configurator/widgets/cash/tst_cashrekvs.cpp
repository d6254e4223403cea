// The cash page's fiscal tags against the scripted register: what each block carries, the
// step that follows a complete block (the commission, the check close or payment after the
// commission position, the correction check's close), repeats while answers stay away, a
// tag the register refuses and tags too long for a block.

#include "cashpagerig.h"

#include "support/logcapture.h"
#include "support/promptrecorder.h"
#include "support/scriptedregistercontroller.h"
#include "support/shorttimings.h"
#include "support/ventrixtestroot.h"

#include "protocol/frtlv.h"
#include "settings/agentdata.h"
#include "settings/frcfgsettings.h"

#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace cashtest;

namespace {

// Answers that never come are waited for this long before a block goes again.
constexpr int QuickRepeatMs = 100;

using Blocks = QList<QByteArray>;
using Codes = QList<quint8>;
using Prepare = std::function<void(CashPageRig &)>;

// Builds a complete tag as the fragment command carries it. The hex rows show the layout: 00 01
// 00, then number and length in two bytes each, low byte first, then the value. So
// 0001001f04010004 is tag 0x041f = 1055, length 1, value 4.
QByteArray tag(quint16 number, const QByteArray &value)
{
    return FrTlv::build(number, value, false);
}

// Builds a tag that goes inside the value of another one: number, length and value without the
// three leading bytes. In the "user tag A, B" row, 3d04 0100 41 is child 1085 holding the single
// byte "A".
QByteArray child(quint16 number, const QByteArray &value)
{
    return FrTlv::build(number, value, true);
}

// Gives a flag such as 0x10 as one raw byte, not as its digits.
QByteArray byte(quint8 value)
{
    return QByteArray(1, char(value));
}

// Clicks the button and waits for the message the page shows when the step has ended.
void step(CashPageRig &rig, const char *button, const char *message)
{
    const QString expected = text(message);
    // Counted before the click, because the same message may be on record from an earlier step and
    // the page may show the new one before click() returns. Waiting for a higher count ties the
    // success to this click.
    const int before = promptsWith(expected);
    rig.click(button);
    QVERIFY2(QTest::qWaitFor([&] { return promptsWith(expected) > before; }, 10000), message);
}

// Brings the page to the state in which positions are accepted. The order matters: the button for
// the check's tags stays disabled until the check is open, and a first position is turned down
// until those tags have gone.
void openCheckWithTags(CashPageRig &rig)
{
    step(rig, "pbCheckOpen", "Чек успешно открыт");
    step(rig, "pbSendMainRekv", "Реквизиты успешно отправлены");
}

// Returns when the page reports the position as registered. That report comes after the position's
// tag block has been answered, so a test that calls forget() next starts with no tags of this
// position outstanding.
void registerPosition(CashPageRig &rig)
{
    rig.showTab("tabRegPosition");
    step(rig, "pbRegPosition", "Позиция зарегистрирована");
}

// The position the commission is taken on: 150.00 times 2, with a commission of 10 %.
void positionWithCommission(CashPageRig &rig)
{
    // The base is 300.00, so 10 % makes a commission of 30.00, which the tests expect as the price
    // 000000003000. The commission kind is left as it is; a test that needs a sum in roubles
    // chooses it afterwards.
    rig.showTab("tabRegPosition");
    rig.setValue("sbPositionSumm", 150);
    rig.setValue("sbPositionProductCount", 2);
    rig.setValue("sbPosCommission", 10);
}

// The price and quantity of a position command.
QByteArray priceAndQuantity(const QByteArray &positionParams)
{
    // Skips one leading byte and the 64-byte name. The 11 bytes taken are a six-byte price and a
    // five-byte quantity, two decimal digits to a byte: 000000123450 is 1234.50 and 0000001000 is
    // 1.000.
    return positionParams.mid(1 + 64, 11);
}

QByteArray positionName(const QByteArray &positionParams)
{
    // The full fixed-width field is returned, zero padding included, so expected names must be
    // padded to 64 bytes as well.
    return positionParams.mid(1, 64);
}

// Selects length characters from start and types text over them.
void typeOver(QDateEdit *edit, int start, int length, const QString &text)
{
    // Works by key presses from the Home position, so start and length count characters of the
    // text shown at that moment. Callers must work them out again after an edit that may have
    // changed the length of a section.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Home);
    for (int i = 0; i < start; ++i)
        QTest::keyClick(edit, Qt::Key_Right);
    for (int i = 0; i < length; ++i)
        QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClicks(edit, text);
}

void storeAgent(int kind)
{
    // The kind varies by row while the agent's data stays the same sample, so differences between
    // the expected blocks come from the kind alone.
    FrCfgSettings settings;
    settings.setPositionAgentKind(kind);
    settings.setPositionAgentData(sampleAgent());
}

} // namespace

// Lets QTest::addColumn and QFETCH carry the preparation lambdas. The macro has to stand at global
// scope, outside the anonymous namespace, and before the first use of the type as a column.
Q_DECLARE_METATYPE(Prepare)

class TestCashRekvs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around every data row, not just around every test function,
    // so each row goes through startTest and endTest.
    void init();
    void cleanup();

    void checkBlock_data();
    void checkBlock();
    void positionBlock_data();
    void positionBlock();
    void correctionCheck_data();
    void correctionCheck();
    void commissionIsRegisteredBeforeTheCheckEnds_data();
    void commissionIsRegisteredBeforeTheCheckEnds();
    void positionWithoutCommission();
    void commissionIsTakenWhenThePositionTagsGo();
    void refusedTagEndsTheBlock_data();
    void refusedTagEndsTheBlock();
    void blockIsSentAgainWhileAnswersStayAway_data();
    void blockIsSentAgainWhileAnswersStayAway();
    void tooLongValueIsRefused_data();
    void tooLongValueIsRefused();
};

void TestCashRekvs::init()
{
    // What is looked at in the log here are debug lines: asked for, as a person would.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    // Has to come before reg() is scripted and before a test builds its CashPageRig.
    QVERIFY(startTest(true));
    reg().answer(FrCommand::DeviceState, ScriptedRegisterController::stateAnswer(0x01));
}

void TestCashRekvs::cleanup()
{
    endTest();
}

void TestCashRekvs::checkBlock_data()
{
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<Blocks>("blocks");
    QTest::addColumn<QString>("rememberedTaxSystem");

    // The tax system goes as a bit: index n in the box is sent as 1 shifted left by n. With
    // nothing chosen yet the tag still goes, with value 0, and nothing is remembered.
    QTest::newRow("first start: no tax system")
            << Prepare([](CashPageRig &) {}) << Blocks {QByteArray::fromHex("0001001f04010000")}
            << QString();
    // Index 2 gives 1 << 2 = 4, both in the block's last byte and in the remembered text.
    QTest::newRow("simplified, income less costs")
            << Prepare([](CashPageRig &rig) { rig.choose("cbFiscalSystem", 2); })
            << Blocks {QByteArray::fromHex("0001001f04010004")} << QStringLiteral("4");
    QTest::newRow("buyer and extra tags")
            << Prepare([](CashPageRig &rig) {
                   // Index 5 gives 1 << 5 = 32, which is 0x20 in the block and "32" in the
                   // settings. The tax system leads the block, then 1008, then 1192.
                   rig.choose("cbFiscalSystem", 5);
                   rig.type("lePhoneOrEmail", QStringLiteral("buyer@example.com"));
                   rig.type("leAddBsoRekv", text("Бланк 7"));
               })
            << Blocks {QByteArray::fromHex("0001001f04010020"), tag(1008, "buyer@example.com"),
                       tag(1192, cp866("Бланк 7"))}
            << QStringLiteral("32");
    QTest::newRow("user tag A, B")
            << Prepare([](CashPageRig &rig) {
                   // Name and value travel as children 1085 and 1086 of one tag, 1084 (0x043c).
                   // Its length 0a is two children of four header bytes and one value byte each: 2
                   // * (4 + 1) = 10.
                   rig.choose("cbFiscalSystem", 0);
                   rig.type("leAddRekvName", QStringLiteral("A"));
                   rig.type("leAddRekvValue", QStringLiteral("B"));
               })
            << Blocks {QByteArray::fromHex("0001001f04010001"),
                       QByteArray::fromHex("0001003c040a003d040100413e04010042")}
            << QStringLiteral("1");
    QTest::newRow("user tag without its value") << Prepare([](CashPageRig &rig) {
        // A name alone is not enough: the block is left with the tax system, and the name must not
        // get into the history either.
        rig.choose("cbFiscalSystem", 0);
        rig.type("leAddRekvName", QStringLiteral("A"));
    }) << Blocks {QByteArray::fromHex("0001001f04010001")}
                                                << QStringLiteral("1");
}

void TestCashRekvs::checkBlock()
{
    QFETCH(Prepare, prepare);
    QFETCH(Blocks, blocks);
    QFETCH(QString, rememberedTaxSystem);

    CashPageRig rig;
    // The button follows the state of the check: disabled before the opening, enabled once it has
    // succeeded.
    QVERIFY(!rig.widget<QPushButton>("pbSendMainRekv")->isEnabled());
    step(rig, "pbCheckOpen", "Чек успешно открыт");
    QVERIFY(rig.widget<QPushButton>("pbSendMainRekv")->isEnabled());
    prepare(rig);
    // Drops the commands of the opening, so that the tags compared below are those of this click.
    reg().forget();
    step(rig, "pbSendMainRekv", "Реквизиты успешно отправлены");
    QCOMPARE(rig.waitTexts().last(), text("Отправка реквизитов"));
    // An empty text means that the wait box is gone: the step must not leave it standing after the
    // last answer.
    QCOMPARE(rig.waitText(), QString());
    QCOMPARE(paramsOf(FrCommand::FiscalTagFragment), blocks);
    QCOMPARE(prompts().last().title, QStringLiteral("Инфо"));

    const FrCfgSettings settings;
    // The settings are read through a new object after the step, so these lines check what was
    // stored and not what the page holds. Fields left empty must read back as empty text.
    QCOMPARE(settings.rekvHistory(1055), rememberedTaxSystem);
    QCOMPARE(settings.rekvHistory(1008), rig.widget<QLineEdit>("lePhoneOrEmail")->text());
    QCOMPARE(settings.rekvHistory(1192), rig.widget<QLineEdit>("leAddBsoRekv")->text());
    // The user's tag is remembered only when it was sent.
    if (blocks.size() == 2 && blocks.last().mid(3, 2) == QByteArray::fromHex("3c04")) {
        QCOMPARE(settings.rekvHistory(1085), QStringLiteral("A"));
        QCOMPARE(settings.rekvHistory(1086), QStringLiteral("B"));
    } else {
        QCOMPARE(settings.rekvHistory(1085), QString());
    }
    // Positions may follow now.
    registerPosition(rig);
}

void TestCashRekvs::positionBlock_data()
{
    QTest::addColumn<int>("agentKind");
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<Blocks>("blocks");

    // 0x04be is tag 1214 and 0x04bc is tag 1212. Both are expected with value 4 as long as the row
    // does not touch their boxes.
    const QByteArray method = QByteArray::fromHex("000100be04010004");
    const QByteArray subject = QByteArray::fromHex("000100bc04010004");
    const QByteArray agentPhone = child(1073, "+72");
    // The operator's ten-digit number in 1016 is filled up with two spaces to twelve characters.
    // The children must stand in this order, since blocks are compared byte by byte.
    const QByteArray operatorData = child(1026, "OP") + child(1075, "+71") + child(1005, "ADR")
                                    + child(1016, "7700000000  ") + child(1044, "OPN");
    const QByteArray supplier = tag(1224, child(1225, cp866("Связь-Плюс")) + child(1171, "+74"));
    // Shared by the three agent rows that differ only in kind, so that everything but 1222 and
    // 1223 stays the same between them. The supplier's number here already has twelve digits and
    // needs no filling.
    const Prepare supplierFields = [](CashPageRig &rig) {
        rig.showTab("tab_4");
        rig.type("lePosProviderPhone", QStringLiteral("+74"));
        rig.type("lePosProviderInn", QStringLiteral("500100732259"));
        rig.typeDetail(QStringLiteral("phone"), QStringLiteral("9990001122"));
    };
    const QByteArray supplierInn = tag(1226, "500100732259");
    // A detail is sent as its caption, a tab and the typed value. The caption comes from the
    // detail's description, not from the name "phone" under which the test types it.
    const QByteArray details = tag(3005, cp866("Номер телефона\t9990001122"));
    // Without a name of its own a position is named after its supplier's group.
    const QByteArray byGroup = cp866("Оплата услуг мобильной связи");

    // With kind 0 the agent's data is stored all the same, yet none of the tags 1222 to 1226 and
    // no details may go.
    QTest::newRow("no agent") << 0 << Prepare([](CashPageRig &) {}) << byGroup
                              << Blocks {method, subject};
    QTest::newRow("no agent, unit and extra tag")
            << 0 << Prepare([](CashPageRig &rig) {
                   rig.type("lePosProductName", text("Тариф"));
                   // Index 0 is sent as 1 in both boxes, one more than the index. The unit and the
                   // extra tag follow these two, and the typed name takes the place of the
                   // group's.
                   rig.choose("cbSposobRascheta", 0);
                   rig.choose("cbPredmetRascheta", 0);
                   rig.type("lePositionEdinica", text("кг"));
                   rig.type("lePositionAdditionRekv", QStringLiteral("X-1"));
               })
            << cp866("Тариф")
            << Blocks {QByteArray::fromHex("000100be04010001"),
                       QByteArray::fromHex("000100bc04010001"), tag(1197, cp866("кг")),
                       tag(1191, "X-1")};
    // The kind goes unchanged as the byte of 1222 and decides what 1223 holds: for 0x04 the
    // agent's phone and 1074, for 0x01 the phone and the operator's data, for 0x10 the phone
    // alone.
    QTest::newRow("payment agent") << 0x04 << supplierFields << byGroup
                                   << Blocks {method,
                                              subject,
                                              tag(1222, byte(0x04)),
                                              tag(1223, agentPhone + child(1074, "+73")),
                                              supplier,
                                              supplierInn,
                                              details};
    QTest::newRow("bank payment agent")
            << 0x01 << supplierFields << byGroup << Blocks {method,
                                                            subject,
                                                            tag(1222, byte(0x01)),
                                                            tag(1223, agentPhone + operatorData),
                                                            supplier,
                                                            supplierInn,
                                                            details};
    QTest::newRow("attorney: the agent's phone only")
            << 0x10 << supplierFields << byGroup
            << Blocks {method,      subject, tag(1222, byte(0x10)), tag(1223, agentPhone), supplier,
                       supplierInn, details};
    // The details in the order of their parameter names, each with its receipt caption;
    // one left empty is sent empty.
    QTest::newRow("loan: three details")
            << 0x04 << Prepare([](CashPageRig &rig) {
                   rig.showTab("tab_4");
                   // The second supplier has its own group, so the position's name changes too.
                   // Its phone and number are not typed, and the expected block carries 1171 and
                   // 1226 with length 0 instead of dropping them.
                   rig.choose("cbPosProviderName", 1);
                   rig.typeDetail(QStringLiteral("surname"), text("Иванов"));
                   rig.typeDetail(QStringLiteral("contract"), QStringLiteral("D-1"));
               })
            << cp866("Оплата займа")
            << Blocks {method,
                       subject,
                       tag(1222, byte(0x04)),
                       tag(1223, agentPhone + child(1074, "+73")),
                       tag(1224, child(1225, cp866("Заём-Экспресс")) + child(1171, QByteArray())),
                       tag(1226, QByteArray()),
                       tag(3005, cp866("Дата рождения\t\nДоговор\tD-1\nФамилия\tИванов"))};
}

void TestCashRekvs::positionBlock()
{
    QFETCH(int, agentKind);
    QFETCH(Prepare, prepare);
    QFETCH(QByteArray, name);
    QFETCH(Blocks, blocks);

    // Stored before the page is built, so the agent is in the settings whenever the page reads
    // them.
    storeAgent(agentKind);
    CashPageRig rig;
    openCheckWithTags(rig);
    rig.showTab("tabRegPosition");
    prepare(rig);
    reg().forget();
    registerPosition(rig);
    // The position itself goes before its tags; they belong to a position the register already
    // has.
    QCOMPARE(commands().first(), quint8(0xE6));
    // The expected names are in cp866, one byte per character, so size() gives the right amount of
    // zero padding.
    QCOMPARE(positionName(paramsOf(0xE6).first()), name + QByteArray(64 - name.size(), '\0'));
    QCOMPARE(paramsOf(FrCommand::FiscalTagFragment), blocks);
    QCOMPARE(rig.waitTexts().last(), text("Отправка реквизитов позиции"));
    QCOMPARE(rig.waitText(), QString());
    // One position closes the check's own tags.
    QVERIFY(!rig.widget<QPushButton>("pbSendMainRekv")->isEnabled());
    // Holds for rows without a unit as well: the field is empty there and so is the remembered
    // text.
    QCOMPARE(FrCfgSettings().rekvHistory(1197), rig.widget<QLineEdit>("lePositionEdinica")->text());
}

void TestCashRekvs::correctionCheck_data()
{
    QTest::addColumn<bool>("byPrescription");
    QTest::addColumn<Blocks>("blocks");

    // Tax system index 1 gives 1 << 1 = 2. Tag 0x0495 is 1173, with 0 for own initiative and 1 for
    // a prescription; only the second brings the basis in 1174.
    QTest::newRow("own initiative") << false
                                    << Blocks {QByteArray::fromHex("0001001f04010002"),
                                               QByteArray::fromHex("0001009504010000")};
    // 7 February 2018, 00:00 UTC is 1517961600.
    QTest::newRow("by prescription")
            << true
            << Blocks {QByteArray::fromHex("0001001f04010002"),
                       QByteArray::fromHex("0001009504010001"),
                       tag(1174, child(1177, cp866("Предписание"))
                                         + child(1178, QByteArray::fromHex("80417a5a"))
                                         + child(1179, "12-3"))};
}

void TestCashRekvs::correctionCheck()
{
    QFETCH(bool, byPrescription);
    QFETCH(Blocks, blocks);

    CashPageRig rig;
    rig.showTab("tabCorrectionCheck");
    rig.setValue("sbCorrectionCheckSumm", 1234.5);
    rig.choose("cbCheckCorrectionPayType", 1);
    rig.choose("cbCorrectionCheckFiscalSystem", 1);
    rig.choose("cbCorrectionCheckType", 1);
    // The 6 and the 2 come back as the last two bytes, 06 02, of the position fields compared
    // below. Different numbers make a swap of tax and section visible.
    rig.setValue("sbCorrectionFiscalNumber", 6);
    rig.setValue("sbCorrectionSection", 2);
    if (byPrescription) {
        rig.choose("cbCorrectionType", 1);
        rig.type("leCorrectionReasonName", text("Предписание"));
        rig.type("leCorrectionReasonDocNumber", QStringLiteral("12-3"));
        // Section by section, as the date edit takes typing: each selected and typed over,
        // the year first so that the sections before it stay where they are.
        auto *date = rig.widget<QDateEdit>("dtCorrectionReason");
        QCOMPARE(date->displayFormat(), QStringLiteral("d MMM yyyy"));
        // The 1 is the space after the section, as the display format separates day, month and
        // year by single spaces.
        const int monthStart = date->sectionText(QDateTimeEdit::DaySection).size() + 1;
        const int yearStart
                = monthStart + date->sectionText(QDateTimeEdit::MonthSection).size() + 1;
        typeOver(date, yearStart, 4, QStringLiteral("2018"));
        // Takes the month's length anew and types its name in the edit's own locale, since short
        // month names differ in spelling and length between languages.
        typeOver(date, monthStart, date->sectionText(QDateTimeEdit::MonthSection).size(),
                 date->locale().monthName(2, QLocale::ShortFormat));
        // The day comes last: changing its length from two digits to one would move the month and
        // the year, whose positions were worked out before.
        typeOver(date, 0, date->sectionText(QDateTimeEdit::DaySection).size(), QStringLiteral("7"));
        // Checked before the click, so that a typing problem shows up here and not as a wrong
        // 1178. The date is sent as four bytes, low byte first: 80417a5a is 0x5a7a4180 =
        // 1517961600.
        QCOMPARE(date->date(), QDate(2018, 2, 7));
    }
    step(rig, "pbCorrectionCheck", "Создание чека коррекции выполнено");

    // One click drives the whole chain: correction check opened, one position, one fragment
    // command per tag, then the close. The number of fragments depends on the row, hence the loop.
    Codes expected {0x92, 0xE6};
    for (int i = 0; i < blocks.size(); ++i)
        expected << FrCommand::FiscalTagFragment;
    expected << 0x4A;
    QCOMPARE(commands(), expected);
    QCOMPARE(paramsOf(0x92), QList<QByteArray> {QByteArray::fromHex("0009")});
    const QByteArray position = paramsOf(0xE6).first();
    QCOMPARE(positionName(position), cp866("Чек коррекции") + QByteArray(64 - 13, '\0'));
    // The sum of 1234.50 goes as the price of a single unit: 000000123450, then quantity 1.000.
    QCOMPARE(priceAndQuantity(position), QByteArray::fromHex("0000001234500000001000"));
    // Discount sum kind, kind and sum, then tax and section.
    QCOMPARE(position.mid(1 + 64 + 11, 10), QByteArray::fromHex("00000000000000000602"));
    QCOMPARE(paramsOf(FrCommand::FiscalTagFragment), blocks);
    // A card, and nothing more to pay.
    QCOMPARE(paramsOf(0x4A), QList<QByteArray> {QByteArray::fromHex("00020000000000")});
    QVERIFY(rig.waitTexts().contains(text("Отправка реквизитов коррекции")));
    QCOMPARE(rig.waitText(), QString());
    // The tax system is remembered as that of the check tags.
    QCOMPARE(FrCfgSettings().rekvHistory(1055), QStringLiteral("2"));
}

void TestCashRekvs::commissionIsRegisteredBeforeTheCheckEnds_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("commissionKind");
    QTest::addColumn<double>("commission");
    QTest::addColumn<QByteArray>("commissionPrice");
    QTest::addColumn<quint8>("endCode");
    QTest::addColumn<QByteArray>("endParams");
    QTest::addColumn<QString>("message");

    // 10 % of 150.00 times 2.
    QTest::newRow("close") << QByteArray("pbCloseCheck") << 0 << 10.0
                           << QByteArray::fromHex("000000003000") << quint8(0x4A)
                           << QByteArray::fromHex("00020000050000") << text("Чек успешно закрыт");
    // Kind 1 takes the commission as a sum, so 5 gives the price 000000000500 whatever the
    // position cost. As a percentage of 300.00 it would have been 15.00.
    QTest::newRow("payment, 5 roubles")
            << QByteArray("pbRegCheckPayment") << 1 << 5.0 << QByteArray::fromHex("000000000500")
            << quint8(0x99) << QByteArray::fromHex("00010000001000")
            << text("Оплата зарегистрирована");
}

void TestCashRekvs::commissionIsRegisteredBeforeTheCheckEnds()
{
    QFETCH(QByteArray, button);
    QFETCH(int, commissionKind);
    QFETCH(double, commission);
    QFETCH(QByteArray, commissionPrice);
    QFETCH(quint8, endCode);
    QFETCH(QByteArray, endParams);
    QFETCH(QString, message);

    CashPageRig rig;
    openCheckWithTags(rig);
    positionWithCommission(rig);
    rig.choose("cbPosCommissionKind", commissionKind);
    // Set again after the kind, because positionWithCommission() has already left 10 in this
    // field.
    rig.setValue("sbPosCommission", commission);
    registerPosition(rig);
    // Shows up in the close as 0000050000, that is 500.00, after the payment type: index 1 is sent
    // as 2.
    rig.setValue("sbCloseCheckSumm", 500);
    rig.choose("cbCloseCheckPayType", 1);
    rig.showTab("tabPayment");
    reg().forget();

    step(rig, button.constData(), qPrintable(message));
    // The commission position and its tag must be finished before the command the user asked for
    // goes. After the close there would be no open check to put the commission on.
    QCOMPARE(commands(), (Codes {0xE6, FrCommand::FiscalTagFragment, endCode}));
    const QByteArray position = paramsOf(0xE6).first();
    QCOMPARE(positionName(position), cp866("Комиссия") + QByteArray(64 - 8, '\0'));
    QCOMPARE(priceAndQuantity(position), commissionPrice + QByteArray::fromHex("0000001000"));
    // The commission's block is a single tag, 1212 (0x04bc) with value 0x0b = 11. The method,
    // agent and supplier tags of ordinary positions are not sent with it.
    QCOMPARE(paramsOf(FrCommand::FiscalTagFragment),
             Blocks {QByteArray::fromHex("000100bc0401000b")});
    QCOMPARE(paramsOf(endCode), QList<QByteArray> {endParams});

    // Collected once: the next payment or close goes at once.
    reg().forget();
    step(rig, "pbRegCheckPayment", "Оплата зарегистрирована");
    QCOMPARE(commands(), Codes {0x99});
}

// The counterpart of the commission test: without a commission the close goes straight out, with
// no extra position before it.
void TestCashRekvs::positionWithoutCommission()
{
    CashPageRig rig;
    openCheckWithTags(rig);
    registerPosition(rig);
    QVERIFY(!rig.widget<QPushButton>("pbSendMainRekv")->isEnabled());
    reg().forget();
    step(rig, "pbCloseCheck", "Чек успешно закрыт");
    QCOMPARE(commands(), Codes {0x4A});
}

void TestCashRekvs::commissionIsTakenWhenThePositionTagsGo()
{
    CashPageRig rig;
    openCheckWithTags(rig);
    positionWithCommission(rig);
    reg().forget();
    // Stops the step between the position command and the end of its tags, the moment at which the
    // commission has to be fixed already.
    reg().hold(FrCommand::FiscalTagFragment);
    rig.click("pbRegPosition");
    // Waits until a tag has reached the register. Changing the fields earlier could alter the
    // position itself.
    QTRY_VERIFY(!paramsOf(FrCommand::FiscalTagFragment).isEmpty());
    // The position has gone with its price; a change now is for the next position.
    rig.setValue("sbPosCommission", 50);
    // With the new values the commission would be 50 % of 1000.00 times 2, or 1000.00. The 30.00
    // expected below can come only from the values at the time of sending.
    rig.setValue("sbPositionSumm", 1000);
    // The hold is lifted before the release, so the tags that follow the held one are answered
    // normally and the block can end.
    reg().hold(FrCommand::FiscalTagFragment, false);
    reg().release();
    QTRY_COMPARE(promptsWith(text("Позиция зарегистрирована")), 1);

    reg().forget();
    step(rig, "pbCloseCheck", "Чек успешно закрыт");
    QCOMPARE(priceAndQuantity(paramsOf(0xE6).first()),
             QByteArray::fromHex("0000000030000000001000"));
}

void TestCashRekvs::refusedTagEndsTheBlock_data()
{
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QString>("warning");

    // Both answers carry error code 0x01 and differ in length. The two-byte one is reported with
    // the block's own introduction, the three-byte one with the bare error text.
    QTest::newRow("two bytes") << QByteArray::fromHex("5501")
                               << text("Не удалось отправить реквизиты. ") + frErrorText(0x01);
    QTest::newRow("three bytes") << QByteArray::fromHex("550100") << frErrorText(0x01);
}

void TestCashRekvs::refusedTagEndsTheBlock()
{
    QFETCH(QByteArray, error);
    QFETCH(QString, warning);

    // The register answers every tag of the block: it keeps the program's repeat wait, which
    // a slow answer does not outlast.
    const int repeatMs = VentrixTimings().rekvRepeatMs;
    ventrixtest::setTiming(&VentrixTimings::rekvRepeatMs, repeatMs);
    CashPageRig rig;
    step(rig, "pbCheckOpen", "Чек успешно открыт");
    // Together with the tax system these two fields make a block of three tags, so that tags still
    // follow the refused one.
    rig.type("lePhoneOrEmail", QStringLiteral("+79990001122"));
    rig.type("leAddBsoRekv", QStringLiteral("7"));
    reg().forget();
    // Clears the message of the opening; the count of exactly one prompt below depends on it.
    prompts().clear();
    // The first of three tags is refused, the others are taken.
    reg().refuseWithOnce(FrCommand::FiscalTagFragment, error);
    rig.click("pbSendMainRekv");
    // One warning for the block: the tags taken after the refused one must neither add a second
    // warning nor report success.
    QTRY_COMPARE(promptsWith(warning), 1);
    QCOMPARE(prompts().last().title, QStringLiteral("Внмиание!"));
    QCOMPARE(rig.waitText(), QString());

    // Past the time of a repeat: the block is over, refused.
    QTest::qWait(repeatMs + 1000);
    QCOMPARE(promptsWith(text("Реквизиты успешно отправлены")), 0);
    QCOMPARE(prompts().count(), 1);
    for (const QString &shown : rig.waitTexts())
        QVERIFY2(!shown.contains(text("Попытка")), qPrintable(shown));
    // At most the three tags of one send. Fewer are accepted too, as the rest of the block may be
    // dropped after the refusal.
    QVERIFY(paramsOf(FrCommand::FiscalTagFragment).size() <= 3);
    QCOMPARE(rig.waitText(), QString());

    rig.showTab("tabRegPosition");
    rig.click("pbRegPosition");
    // Shows that a refused block does not count as sent. The same click succeeds at the end of
    // checkBlock(), where the tags were taken.
    QCOMPARE(prompts().last().text, text("Перед регистрацией первой позиции необходимо выполнить "
                                         "отправку реквизитов чека"));
}

void TestCashRekvs::blockIsSentAgainWhileAnswersStayAway_data()
{
    QTest::addColumn<Prepare>("toTheBlock");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("waitText");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<quint8>("followUp");

    const Prepare checkOpen
            = [](CashPageRig &rig) { step(rig, "pbCheckOpen", "Чек успешно открыт"); };
    const Prepare withCheckTags = [](CashPageRig &rig) {
        openCheckWithTags(rig);
        rig.showTab("tabRegPosition");
    };
    // Stops after the position: the commission's block does not go until the check is closed, so
    // the click under test is the one on the close button.
    const Prepare withCommission = [](CashPageRig &rig) {
        openCheckWithTags(rig);
        positionWithCommission(rig);
        registerPosition(rig);
    };
    const Prepare correction = [](CashPageRig &rig) {
        rig.showTab("tabCorrectionCheck");
        rig.setValue("sbCorrectionCheckSumm", 10);
    };
    // The question lists the tags still unanswered. The register holds the first one, so both 1214
    // and 1212 are named.
    const QString positionQuestion = text("При отправке реквизитов 1214, 1212 позиции возникла "
                                          "ошибка. Повторить отправку реквизитов?");

    QTest::newRow("check tags") << checkOpen << QByteArray("pbSendMainRekv")
                                << "SEND_CHECK_MAIN_REKVS" << text("Отправка реквизитов")
                                << text("При отправке реквизитов 1055 возникла ошибка") << false
                                << quint8(0);
    // The first question gets a yes, which is why the expected counts double. The follow-up is 0
    // here and is set in the test once the second question has come.
    QTest::newRow("position tags, again")
            << withCheckTags << QByteArray("pbRegPosition") << "SEND_POSITION_REKVS"
            << text("Отправка реквизитов позиции") << positionQuestion << true << quint8(0);
    // Without a yes the position is taken back with 0xE7, while the check stays open.
    QTest::newRow("position tags, position cancelled")
            << withCheckTags << QByteArray("pbRegPosition") << "SEND_POSITION_REKVS"
            << text("Отправка реквизитов позиции") << positionQuestion << false << quint8(0xE7);
    // A correction check is not kept without its tags: refusing the repeat cancels the whole check
    // with 0x59.
    QTest::newRow("correction tags, check cancelled")
            << correction << QByteArray("pbCorrectionCheck") << "SEND_CORRECTION_REKVS"
            << text("Отправка реквизитов коррекции")
            << text("При отправке реквизитов 1055, 1173 коррекции возникла ошибка. Повторить "
                    "отправку реквизитов?")
            << false << quint8(0x59);
    QTest::newRow("commission tag")
            << withCommission << QByteArray("pbCloseCheck") << "SEND_COMMISSION_POSITION_REKVS"
            << QString() << text("При отправке реквизитов 1212 возникла ошибка") << false
            << quint8(0);
}

void TestCashRekvs::blockIsSentAgainWhileAnswersStayAway()
{
    QFETCH(Prepare, toTheBlock);
    QFETCH(QByteArray, button);
    QFETCH(QString, sender);
    QFETCH(QString, waitText);
    QFETCH(QString, failure);
    QFETCH(bool, yes);
    QFETCH(quint8, followUp);

    CashPageRig rig;
    toTheBlock(rig);
    prompts().clear();
    // Shortened only now, so the steps that prepared the page ran with the usual wait and could
    // not slip into a repeat.
    ventrixtest::setTiming(&VentrixTimings::rekvRepeatMs, QuickRepeatMs);
    LogCapture log;
    // The register takes the first tag and never answers it; the rest wait behind it.
    reg().hold(FrCommand::FiscalTagFragment);
    // Wait texts from the preparation stay in the list; only those from this index on belong to
    // the click.
    const int shownBefore = rig.waitTexts().size();
    if (yes)
        prompts().answerNext(QMessageBox::Yes);
    rig.click(button.constData());
    QTRY_COMPARE_WITH_TIMEOUT(promptsWith(failure), 1, 30000);

    // The first send and three repeats, each shown in a wait box; a yes starts a fresh
    // series at once.
    QCOMPARE(log.count(sender + QStringLiteral(" false")), yes ? 2 : 1);
    QCOMPARE(log.count(sender + QStringLiteral(" true")), 3);
    QStringList attempts;
    for (const QString &shown : rig.waitTexts().mid(shownBefore)) {
        if (shown.contains(text("Попытка")))
            attempts << shown;
    }
    // Numbering starts at 1 with the first repeat, not with the first send. The text is the same
    // for all blocks, whatever their own wait text says.
    QCOMPARE(attempts, (QStringList {text("Отправка реквизитов. Попытка 1"),
                                     text("Отправка реквизитов. Попытка 2"),
                                     text("Отправка реквизитов. Попытка 3")}));
    if (!waitText.isEmpty())
        QVERIFY(rig.waitTexts().mid(shownBefore).contains(waitText));

    if (yes) {
        // After the fresh series the user is asked again; this time the position goes.
        QTRY_COMPARE_WITH_TIMEOUT(promptsWith(failure), 2, 30000);
        QCOMPARE(log.count(sender + QStringLiteral(" false")), 2);
        QCOMPARE(log.count(sender + QStringLiteral(" true")), 6);
        // The answer queued above was used up by the first question, so the second one ends as in
        // the row without a yes.
        followUp = 0xE7;
    }
    if (followUp != 0) {
        // Undone after a mode change, whose clearing drops the tags still waiting.
        QTRY_COMPARE(commands().last(), followUp);
        QTRY_VERIFY(promptsWith(text("Отмена позиции выполнена"))
                            + promptsWith(text("Чек успешно отменен(аннулирован)"))
                    == 1);
        return;
    }
    // Nothing is undone and nothing goes again; answers that come late complete nothing.
    const Codes sent = commands();
    reg().hold(FrCommand::FiscalTagFragment, false);
    reg().release();
    // Four repeat intervals: long enough for a forgotten repeat timer to fire, which would raise
    // the count of four sends checked next.
    QTest::qWait(4 * QuickRepeatMs);
    QCOMPARE(log.count(sender), 4);
    QCOMPARE(promptsWith(text("Реквизиты успешно отправлены")), 0);
    QCOMPARE(promptsWith(text("Чек успешно закрыт")), 0);
    QCOMPARE(prompts().last().text, failure);
    QCOMPARE(rig.waitText(), QString());
    // Matters for the commission row: a late answer to the commission's tag must not go on to
    // close the check after the failure was reported.
    QVERIFY(!commands().mid(sent.size()).contains(0x4A));
}

void TestCashRekvs::tooLongValueIsRefused_data()
{
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("warning");

    const auto tooLong = [](quint16 number) {
        return text("Значение реквизита %1 слишком длинное: в реквизит помещается не более 255 "
                    "байт")
                .arg(number);
    };
    QTest::newRow("buyer contact") << Prepare([](CashPageRig &rig) {
        step(rig, "pbCheckOpen", "Чек успешно открыт");
        // One byte over the limit of 255, the smallest value that has to be refused.
        rig.type("lePhoneOrEmail", QString(256, QLatin1Char('a')));
    }) << QByteArray("pbSendMainRekv")
                                   << tooLong(1008);
    // Each part fits, both with their headers do not.
    QTest::newRow("user tag") << Prepare([](CashPageRig &rig) {
        step(rig, "pbCheckOpen", "Чек успешно открыт");
        // With four header bytes per child this makes 200 + 4 + 48 + 4 = 256, one byte too many.
        // The warning names the enclosing tag 1084, not a child.
        rig.type("leAddRekvName", QString(200, QLatin1Char('n')));
        rig.type("leAddRekvValue", QString(48, QLatin1Char('v')));
    }) << QByteArray("pbSendMainRekv")
                              << tooLong(1084);
    QTest::newRow("position's extra tag") << Prepare([](CashPageRig &rig) {
        openCheckWithTags(rig);
        rig.showTab("tabRegPosition");
        // The position's tags are measured before the position goes: no command may reach the
        // register, so there is nothing to take back.
        rig.type("lePositionAdditionRekv", QString(300, QLatin1Char('x')));
    }) << QByteArray("pbRegPosition") << tooLong(1191);
    QTest::newRow("correction basis") << Prepare([](CashPageRig &rig) {
        rig.showTab("tabCorrectionCheck");
        rig.setValue("sbCorrectionCheckSumm", 10);
        rig.choose("cbCorrectionType", 1);
        // The name with its header takes 254 bytes; the date child adds 8 and the number child 5,
        // which makes 267. The refusal has to come before the correction check is opened.
        rig.type("leCorrectionReasonName", QString(250, QLatin1Char('r')));
        rig.type("leCorrectionReasonDocNumber", QStringLiteral("1"));
    }) << QByteArray("pbCorrectionCheck")
                                      << tooLong(1174);
}

void TestCashRekvs::tooLongValueIsRefused()
{
    QFETCH(Prepare, prepare);
    QFETCH(QByteArray, button);
    QFETCH(QString, warning);

    CashPageRig rig;
    prepare(rig);
    reg().forget();
    const int shownBefore = rig.waitTexts().size();
    rig.click(button.constData());
    // Compared without waiting: the length check runs inside the click, before anything is queued.
    QCOMPARE(prompts().last().text, warning);
    QCOMPARE(prompts().last().title, QStringLiteral("Внимание"));
    QCOMPARE(prompts().last().icon, QMessageBox::Warning);
    // No wait box may have appeared, not even one that was closed again at once.
    QCOMPARE(rig.waitTexts().size(), shownBefore);
    // Gives a command queued by the click time to arrive before the register's list is checked for
    // being empty.
    QTest::qWait(100);
    QVERIFY(reg().codes().isEmpty());
}

VENTRIX_TEST_MAIN(TestCashRekvs)
#include "tst_cashrekvs.moc"
