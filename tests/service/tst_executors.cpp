// The mode executors run directly on protocol tasks: which mode takes which command,
// the common commands (the last receipt printed again among them) and the report and
// programming modes.

#include "emulationfixture.h"

#include "frtasks/fscdevicestate.h"
#include "kovarversion.h"
#include "srvapi/lastreceipt.h"
#include "srvapi/owedreceipts.h"
#include "vornprinterproxy.h"

#include "qtkit/appversionmanager.h"
#include "qtkit/fixnumber.h"
#include "qtkit/sysutils.h"
#include "relayd/relaydcommand.h"
#include "slipprint/textprinterdocument.h"
#include "slipprint/txtprintererror.h"
#include "vorncore/frpasswords.h"
#include "vorncore/frtypeandmodes.h"
#include "vorncore/printdocumentformatter.h"
#include "vornframe/frprotocol.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

using Codes = QSet<int>;

// The codes each tested mode has to take. dispatchByMode adds a row's own codes to this set and
// expects NotInThisMode for every other byte value, so a command newly accepted by all modes has
// to be entered here.
const Codes COMMON = {FrCommand::Acknowledge,  FrCommand::DeviceState,    FrCommand::StateCode,
                      FrCommand::SetTime,      FrCommand::PrintText,      FrCommand::CashInDrawer,
                      FrCommand::ShiftTotals,  FrCommand::SetDate,        FrCommand::FinishTicket,
                      FrCommand::ReadRegister, FrCommand::PrintLastCheck, FrCommand::Version,
                      FrCommand::DeviceType,   FrCommand::SetTimeZone,    FrCommand::ReadTimeZone,
                      FrCommand::PrintDocument};

// Builds command data inline, nested maps included. Keys go through fromLatin1, so they have to be
// plain Latin-1 literals. When a key is repeated, the later value replaces the earlier one.
QVariantMap map(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap result;
    for (const auto &value : values)
        result.insert(QString::fromLatin1(value.first), value.second);
    return result;
}

// Takes the document from the first argument of one recorded sendDoc emission. The index has to
// exist, so callers compare the size of the spy before they ask for a document.
frprint::TextPrinterDocument sentDocument(const QSignalSpy &spy, int index)
{
    return spy.at(index).at(0).value<frprint::TextPrinterDocument>();
}

// The "print" commands among those the printer proxy sent to the print service.
QList<bus::RelaydCommand> printCommands(const QSignalSpy &spy)
{
    QList<bus::RelaydCommand> printed;
    // Each entry of the spy is one emission and its argument 0 is the command. Filtering by name
    // keeps other commands of the proxy from upsetting the counts the tests compare.
    for (const QList<QVariant> &arguments : spy) {
        const auto command = arguments.at(0).value<bus::RelaydCommand>();
        if (command.name() == QLatin1String("print"))
            printed << command;
    }
    return printed;
}

// A receipt of one line, as the printer gets it.
frprint::TextPrinterDocument receiptOf(const QString &text)
{
    frprint::TextPrinterDocument receipt;
    // The same layout arguments as documentKeepsLineAndTagOrder expects for a plain text line.
    receipt.addBlock(core::PrintDocumentFormatter().prpareSimpleBlock(
            {text}, frprint::TextAlignLeft, 1, 1, 7));
    // The receipt ends in a cut, and printLastCheck expects the cut on the copy too.
    receipt.setCurrentTicketAction(frprint::TextPrinterDocument::CutTicket);
    return receipt;
}

// The one line of a receipt printed again, below the copy mark; empty when the document is
// not such a copy.
QString copiedLine(const frprint::TextPrinterDocument &doc)
{
    // The size is tested first, so first() and last() are reached only with two blocks present. A
    // copy of receiptOf("ЧЕК 1") has the mark in one block and the line in the other and gives
    // "ЧЕК 1". The original has one block and gives an empty string.
    const QList<frprint::DocumentBlock> blocks = doc.blocks();
    if (blocks.size() != 2 || blocks.first().text() != QStringList {QStringLiteral("КОПИЯ")}
        || blocks.first().alignment() != frprint::TextAlignCenter
        || blocks.last().text().size() != 1)
        return QString();
    return blocks.last().text().first();
}

// Reads the kept receipt straight from the disk, past any LastReceipt object. It gives the line
// only for exactly one block of one line. A copy with its mark has two blocks and would come back
// empty, which is how a copy written over the original would be noticed.
QString keptFileLine()
{
    QFile file(LastReceipt::defaultPath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    frprint::TextPrinterDocument kept;
    kept.setMap(QJsonDocument::fromJson(file.readAll()).object().toVariantMap());
    return kept.blocks().size() == 1 && kept.blocks().first().text().size() == 1
                   ? kept.blocks().first().text().first()
                   : QString();
}

// A check closed a moment ago. Unless it stays unprinted, another thread settles it a
// little later, as the server client does once the bus has its receipt (kept first, when
// there is one). It is settled when this goes, whatever became of the test.
class ClosedCheck
{
public:
    // The receipt is owed before the constructor returns, so a command run after it is sure to
    // meet the open debt. With printed false no thread is made and the debt stays open until the
    // destructor.
    ClosedCheck(LastReceipt &last, bool printed, const QString &text)
    {
        OwedReceipts::add(SessionId);
        if (!printed)
            return;
        // The thread holds last by reference and the text by value. The LastReceipt therefore has
        // to outlive this object, whose destructor waits for the thread.
        m_printer.reset(QThread::create([&last, text] {
            // The delay gives the command under test time to start while the receipt is still
            // owed.
            QThread::msleep(50);
            if (!text.isEmpty())
                last.keep(receiptOf(text));
            // Settling comes after keeping. In the other order a command waiting for the debt
            // could go on at once and still find the receipt before this one.
            OwedReceipts::settle(SessionId);
        }));
        m_printer->start();
    }
    // The wait comes first, because a QThread must not be destroyed while it runs and the thread
    // still uses the LastReceipt. The settle after it closes the debt of a check that stayed
    // unprinted; for a printed one it merely repeats what the thread did.
    ~ClosedCheck()
    {
        if (m_printer)
            m_printer->wait();
        OwedReceipts::settle(SessionId);
    }

private:
    // One id serves all objects of this class, so two of them alive at once would settle each
    // other's debt.
    static const QString SessionId;
    std::unique_ptr<QThread> m_printer;
};

const QString ClosedCheck::SessionId = QStringLiteral("closed a moment ago");

} // namespace

// The tests send single commands through EmulationFixture::run and look at the result code, the
// task state, the answer and what the printer proxy emitted. The fixture is made anew for each
// test row, while the clock and the proxy live as long as the class, so init has to clear what
// they carry over.
class TestExecutors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // init and cleanup run around every data row, not just around every test function. A slot
    // ending in _data supplies the rows for the slot it is named after.
    void init();
    void cleanup();

    void dispatchByMode_data();
    void dispatchByMode();

    void stateCodeCarriesSubModeInHighNibble_data();
    void stateCodeCarriesSubModeInHighNibble();
    void setTime_data();
    void setTime();
    void setDateNotBeforeBuild_data();
    void setDateNotBeforeBuild();
    void buildDateOfAnyDayAndLocale_data();
    void buildDateOfAnyDayAndLocale();
    void timeZone_data();
    void timeZone();
    void cashInDrawer();
    void readRegister_data();
    void readRegister();

    void printerStateGivesResult_data();
    void printerStateGivesResult();
    void withoutPrinterNothingIsPrinted();
    void textLineTakesTableSettings();
    void emptyTextLine();
    void ticketEndOnlyAfterLines();
    void refusedLineStillNeedsTicketEnd();
    void documentKeepsLineAndTagOrder();
    void documentWithoutContent();
    void printLastCheck_data();
    void printLastCheck();
    void printLastCheckAfterAClose_data();
    void printLastCheckAfterAClose();

    void reportsChangeNothing_data();
    void reportsChangeNothing();
    void readTableCell_data();
    void readTableCell();
    void writtenCellIsStored();
    void refusedWriteLeavesTable_data();
    void refusedWriteLeavesTable();

private:
    // Held by pointer so that each row can start with a new one and the old one can be destroyed
    // at a chosen moment.
    std::unique_ptr<EmulationFixture> m_fixture;
    // Records the times and zones the commands set. SysUtils gets its address once, so it has to
    // stay in place for the whole run.
    qtkit::FakeClockBackend m_clock;
    // Passed by address to the commands that may print. A command run without it answers
    // NoPrinter, as withoutPrinterNothingIsPrinted shows.
    VornPrinterProxy m_printer;
};

// Both types travel as signal arguments and are read back from QSignalSpy as QVariant, so they
// have to be registered before the first spy is made. The clock backend is in place before the
// first SetTime or SetDate, which then end up in m_clock.
void TestExecutors::initTestCase()
{
    frprint::TextPrinterDocument::registerMetaType();
    qRegisterMetaType<bus::RelaydCommand>();
    qtkit::SysUtils::setBackend(&m_clock);
}

void TestExecutors::init()
{
    m_fixture = std::make_unique<EmulationFixture>();
    QVERIFY(m_fixture->isValid());
    // The expected counts of recorded times and zones start from zero in each row.
    m_clock.dateTimes.clear();
    m_clock.timeZones.clear();
    // No line is pending from an earlier test.
    EmulationFixture::publishPrinterState(0);
    // A pending line outlives the fixture, and only a ticket end the printer accepts clears it.
    // That is why a ready state is published first: with a refusing printer the line would stay
    // pending.
    EmulationFixture::run(FrCommand::FinishTicket, {}, &m_printer);
    // Each row begins with no printer state published. The "nothing published" row depends on
    // this, and the tests that need a ready printer publish one themselves.
    EmulationFixture::withdrawPrinterState();
}

// Destroys the fixture before init makes the next one. The assignment in init alone would
// construct the new fixture while the old one still existed.
void TestExecutors::cleanup()
{
    m_fixture.reset();
}

// The high nibble of the state is the mode and the low one the sub-mode. ownCodes lists what the
// mode takes beyond COMMON, so an empty set means the common commands and nothing else.
void TestExecutors::dispatchByMode_data()
{
    QTest::addColumn<quint8>("state");
    QTest::addColumn<Codes>("ownCodes");

    QTest::newRow("0 select") << quint8(0x00) << Codes();
    QTest::newRow("2 reports without clearing")
            << quint8(0x20) << Codes {FrCommand::ReportWithoutClearing};
    QTest::newRow("3 reports with clearing")
            << quint8(0x30) << Codes {FrCommand::ReportWithClearing, FrCommand::CommonClearing};
    QTest::newRow("4 programming")
            << quint8(0x40) << Codes {FrCommand::ReadTableCell, FrCommand::WriteTableCell};
    QTest::newRow("5 factory number entry") << quint8(0x50) << Codes();
    QTest::newRow("7 additional") << quint8(0x70) << Codes();
    // A number that is no mode still takes the common commands and refuses the rest.
    QTest::newRow("9 no such mode") << quint8(0x90) << Codes();
}

void TestExecutors::dispatchByMode()
{
    QFETCH(quint8, state);
    QFETCH(Codes, ownCodes);
    // The state is set once for the whole sweep. The test counts on no command moving the device
    // to another mode, as the codes after it would then be judged against the wrong set.
    EmulationFixture::setState(state);
    const Codes accepted = COMMON + ownCodes;
    for (int code = 0; code <= 0xFF; ++code) {
        // The commands run without data and without a printer, so an accepted one may well fail:
        // SetTime answers WrongTime here. Only NotInThisMode counts as a refusal by the mode.
        const core::FrTask task = EmulationFixture::run(quint8(code));
        const bool refused = task.cmd().result() == FrResult::NotInThisMode;
        // Exactly one of the two has to hold, refused or accepted. In state 0x40 ReadTableCell is
        // accepted and must not be refused, while ReportWithClearing must be. The message gives
        // the code as two hex digits, such as 0x07.
        QVERIFY2(refused != accepted.contains(code),
                 qPrintable(QStringLiteral("code 0x%1").arg(code, 2, 16, QLatin1Char('0'))));
        // A refused command is finished as well: it must be marked ready whether or not the mode
        // took it.
        QVERIFY(task.cmd().isReady());
        if (refused)
            QCOMPARE(task.state(), FrTaskState::Failed);
    }
}

// The answer swaps the nibbles of the state. State 0x14 is mode 1 with sub-mode 4 and is reported
// as 0x41; state 0x40 has sub-mode 0 and is reported as 0x04.
void TestExecutors::stateCodeCarriesSubModeInHighNibble_data()
{
    QTest::addColumn<quint8>("state");
    QTest::addColumn<int>("mode");
    QTest::newRow("select") << quint8(0x00) << 0x00;
    QTest::newRow("registration, payment taken") << quint8(0x14) << 0x41;
    QTest::newRow("programming") << quint8(0x40) << 0x04;
}

void TestExecutors::stateCodeCarriesSubModeInHighNibble()
{
    QFETCH(quint8, state);
    QFETCH(int, mode);
    EmulationFixture::setState(state);
    const core::FrTask task = EmulationFixture::run(FrCommand::StateCode);
    QCOMPARE(task.state(), FrTaskState::Done);
    QCOMPARE(task.cmd().resultData().value(QStringLiteral("mode")).toInt(), mode);
    // Only the presence of the flags is checked, since their value is not part of this test.
    QVERIFY(task.cmd().resultData().contains(QStringLiteral("flags")));
}

void TestExecutors::setTime_data()
{
    QTest::addColumn<QVariantMap>("data");
    QTest::addColumn<int>("result");
    QTest::newRow("valid") << map({{"time", QTime(13, 45, 10)}}) << 0;
    QTest::newRow("missing") << QVariantMap() << int(FrResult::WrongTime);
    // The key is there but holds an invalid QTime. It is answered like a missing key.
    QTest::newRow("no time") << map({{"time", QTime()}}) << int(FrResult::WrongTime);
}

void TestExecutors::setTime()
{
    QFETCH(QVariantMap, data);
    QFETCH(int, result);
    const core::FrTask task = EmulationFixture::run(FrCommand::SetTime, data);
    QCOMPARE(int(task.cmd().result()), result);
    if (result == 0) {
        // A valid time sets the clock exactly once. Only the time part is compared; the date it is
        // combined with is left open.
        QCOMPARE(m_clock.dateTimes.size(), 1);
        QCOMPARE(m_clock.dateTimes.first().time(), data.value(QStringLiteral("time")).toTime());
    } else {
        // A refused time must not reach the clock at all.
        QVERIFY(m_clock.dateTimes.isEmpty());
    }
}

void TestExecutors::setDateNotBeforeBuild_data()
{
    QTest::addColumn<QVariantMap>("data");
    QTest::addColumn<int>("result");
    // The build is registered on 10 May 2024.
    QTest::newRow("build day") << map({{"date", QDate(2024, 5, 10)}}) << 0;
    // The limit lies one day before the build day: with a build of 10 May, 9 May passes and 8 May
    // is the first day refused.
    QTest::newRow("day before") << map({{"date", QDate(2024, 5, 9)}}) << 0;
    QTest::newRow("later") << map({{"date", QDate(2031, 1, 1)}}) << 0;
    QTest::newRow("two days before")
            << map({{"date", QDate(2024, 5, 8)}}) << int(FrResult::WrongDate);
    QTest::newRow("missing") << QVariantMap() << int(FrResult::WrongDate);
}

void TestExecutors::setDateNotBeforeBuild()
{
    QFETCH(QVariantMap, data);
    QFETCH(int, result);
    // The executor's limit comes from the version registered under the application name, so the
    // registration has to precede the command.
    qtkit::AppVersionManager::addVersion(
            QCoreApplication::applicationName(),
            qtkit::AppVersion(QStringLiteral("0.0.13"), QStringLiteral("2024-05-10T08:00:00")));
    const core::FrTask task = EmulationFixture::run(FrCommand::SetDate, data);
    QCOMPARE(int(task.cmd().result()), result);
    // One clock setting for an accepted date and none for a refused one.
    QCOMPARE(m_clock.dateTimes.size(), result == 0 ? 1 : 0);
    if (result == 0)
        QCOMPARE(m_clock.dateTimes.first().date(), data.value(QStringLiteral("date")).toDate());
}

// The dates have the form of the compiler's __DATE__, with English month names. The default
// locales are other languages on purpose: the conversion must not depend on how the machine names
// its months.
void TestExecutors::buildDateOfAnyDayAndLocale_data()
{
    QTest::addColumn<QString>("compilerDate");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("buildDay");
    // The compiler pads a one-digit day with a blank.
    QTest::newRow("one-digit day, Russian")
            << QStringLiteral("Feb  7 2018") << QLocale(QLocale::Russian) << QDate(2018, 2, 7);
    QTest::newRow("two-digit day, German")
            << QStringLiteral("Dec 17 2025") << QLocale(QLocale::German) << QDate(2025, 12, 17);
}

void TestExecutors::buildDateOfAnyDayAndLocale()
{
    QFETCH(QString, compilerDate);
    QFETCH(QLocale, locale);
    QFETCH(QDate, buildDay);
    // A default-constructed QLocale is a copy of the current default, kept here to be put back.
    const QLocale before;
    QLocale::setDefault(locale);
    const QString iso = KovarVersion::isoBuildTime(compilerDate, QStringLiteral("16:37:06"));
    // Put back before the first QCOMPARE, because a failed comparison returns at once and would
    // leave the foreign locale to the tests that follow.
    QLocale::setDefault(before);
    qtkit::AppVersionManager::addVersion(QCoreApplication::applicationName(),
                                         qtkit::AppVersion(QStringLiteral("0.0.13"), iso));

    // The build day is checked through SetDate and its one day of tolerance. For 7 February 2018
    // the 6th has to pass and the 5th has to be refused, so a conversion that is off by even one
    // day fails one of the two comparisons.
    QCOMPARE(EmulationFixture::run(FrCommand::SetDate, map({{"date", buildDay.addDays(-1)}}))
                     .cmd()
                     .result(),
             quint8(0));
    QCOMPARE(EmulationFixture::run(FrCommand::SetDate, map({{"date", buildDay.addDays(-2)}}))
                     .cmd()
                     .result(),
             FrResult::WrongDate);
}

// A sign of 1 means west and gives a negative zone, a sign of 0 means east. Twelve hours are
// accepted and thirteen are refused. The zone of the refused row is not used.
void TestExecutors::timeZone_data()
{
    QTest::addColumn<QVariantMap>("data");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("zone");
    QTest::newRow("west 12") << map({{"sign", 1}, {"h", 12}}) << 0 << -12;
    QTest::newRow("east 3") << map({{"sign", 0}, {"h", 3}}) << 0 << 3;
    QTest::newRow("13 hours") << map({{"sign", 0}, {"h", 13}}) << int(FrResult::WrongTime) << 0;
}

void TestExecutors::timeZone()
{
    QFETCH(QVariantMap, data);
    QFETCH(int, result);
    QFETCH(int, zone);
    const core::FrTask set = EmulationFixture::run(FrCommand::SetTimeZone, data);
    QCOMPARE(int(set.cmd().result()), result);
    if (result != 0) {
        // After a refusal the zone must be untouched, and there is nothing to read back.
        QVERIFY(m_clock.timeZones.isEmpty());
        return;
    }
    QCOMPARE(m_clock.timeZones, QList<int> {zone});
    const core::FrTask read = EmulationFixture::run(FrCommand::ReadTimeZone);
    QCOMPARE(read.state(), FrTaskState::Done);
    // The zone is read back as one signed number: after sign 1 and 12 hours "h" is -12, although
    // SetTimeZone takes the sign apart from the hours.
    QCOMPARE(read.cmd().resultData().value(QStringLiteral("h")).toInt(), zone);
}

void TestExecutors::cashInDrawer()
{
    EmulationFixture::setFullState({{QStringLiteral("cash"), 123456}});
    const core::FrTask task = EmulationFixture::run(FrCommand::CashInDrawer);
    QCOMPARE(task.state(), FrTaskState::Done);
    // The whole answer is compared, so a missing key and an extra one both fail.
    QCOMPARE(task.cmd().resultData(), qtkit::FixNumber(100, qint64(123456)).toMap());
}

// The refused numbers include the neighbours of the accepted range's ends as tested here: 0 lies
// just below 1, and 50 just above 49.
void TestExecutors::readRegister_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("result");
    QTest::newRow("0") << 0 << int(FrResult::WrongRegister);
    QTest::newRow("50") << 50 << int(FrResult::WrongRegister);
    QTest::newRow("114") << 114 << int(FrResult::WrongRegister);
    QTest::newRow("1") << 1 << 0;
    QTest::newRow("19") << 19 << 0;
    QTest::newRow("49") << 49 << 0;
}

void TestExecutors::readRegister()
{
    QFETCH(int, r);
    QFETCH(int, result);
    // The same p1 and p2 go with each register, whether or not it needs them.
    const core::FrTask task
            = EmulationFixture::run(FrCommand::ReadRegister, map({{"r", r}, {"p1", 7}, {"p2", 9}}));
    QCOMPARE(int(task.cmd().result()), result);
    const QVariantMap answer = task.cmd().resultData();
    if (result != 0) {
        QVERIFY(answer.isEmpty());
        QCOMPARE(task.state(), FrTaskState::Failed);
        return;
    }
    // The answer repeats the register number asked for; the value itself is only required to be
    // present.
    QCOMPARE(answer.value(QStringLiteral("r")).toInt(), r);
    QVERIFY(answer.contains(QStringLiteral("val")));
}

// The bits can be combined, and the rows fix which one decides. In 0x003 the missing paper wins
// over the missing connection, and in 0x408 being offline wins over the overheating. 0x200 alone
// is no reason to refuse a line.
void TestExecutors::printerStateGivesResult_data()
{
    QTest::addColumn<bool>("published");
    QTest::addColumn<quint32>("errorBits");
    QTest::addColumn<int>("result");
    QTest::newRow("ready") << true << 0u << 0;
    QTest::newRow("busy printing") << true << 0x200u << 0;
    QTest::newRow("no paper and not connected") << true << 0x003u << int(FrResult::NoPaper);
    QTest::newRow("offline and overheated") << true << 0x408u << int(FrResult::NoPrinter);
    QTest::newRow("cover open") << true << 0x800u << int(FrResult::PrinterFailure);
    QTest::newRow("cutter") << true << 0x010u << int(FrResult::PrinterFailure);
    // With no state published the error bits of this row are not used. An unknown printer counts
    // as no printer.
    QTest::newRow("nothing published") << false << 0u << int(FrResult::NoPrinter);
}

void TestExecutors::printerStateGivesResult()
{
    QFETCH(bool, published);
    QFETCH(quint32, errorBits);
    QFETCH(int, result);
    if (published)
        EmulationFixture::publishPrinterState(errorBits);
    QSignalSpy sent(&m_printer, &VornPrinterProxy::sendDoc);
    const core::FrTask task = EmulationFixture::run(
            FrCommand::PrintText, map({{"text", QStringLiteral("line")}}), &m_printer);
    QCOMPARE(int(task.cmd().result()), result);
    QCOMPARE(task.state(), result == 0 ? FrTaskState::Done : FrTaskState::Failed);
    // A refused line must not reach the proxy, so the spy stays empty unless the result is 0.
    QCOMPARE(sent.size(), result == 0 ? 1 : 0);
}

// The published state is a ready one, so the refusal can only come from the proxy that is not
// passed. This test keeps no receipt either, yet PrintLastCheck answers NoPrinter and not
// NoSuchCheck: the printer is looked at first.
void TestExecutors::withoutPrinterNothingIsPrinted()
{
    EmulationFixture::publishPrinterState(0);
    for (quint8 code : {FrCommand::PrintText, FrCommand::FinishTicket, FrCommand::PrintDocument,
                        FrCommand::PrintLastCheck}) {
        const core::FrTask task = EmulationFixture::run(code, map({{"text", QStringLiteral("x")}}));
        QCOMPARE(task.cmd().result(), FrResult::NoPrinter);
    }
}

void TestExecutors::textLineTakesTableSettings()
{
    core::FrTypeAndModes settings;
    settings.setValue(1, core::FrTypeAndModes::FontSize, 2);
    settings.setValue(1, core::FrTypeAndModes::LineSpacing, 5);
    settings.setValue(1, core::FrTypeAndModes::SpacesOnLeft, 3);
    // The command runs apart from this object and takes its settings from the stored table, so
    // they have to be saved before it.
    QVERIFY(settings.save());
    EmulationFixture::publishPrinterState(0);
    QSignalSpy sent(&m_printer, &VornPrinterProxy::sendDoc);

    EmulationFixture::run(FrCommand::PrintText, map({{"text", QStringLiteral("ИТОГ 1")}}),
                          &m_printer);

    QCOMPARE(sent.size(), 1);
    const frprint::TextPrinterDocument doc = sentDocument(sent, 0);
    QCOMPARE(doc.blocks().size(), 1);
    // A single line leaves the ticket open. The cut comes with FinishTicket.
    QCOMPARE(doc.currentTicketAction(), quint8(0));
    const frprint::DocumentBlock block = doc.blocks().first();
    QCOMPARE(block.alignment(), frprint::TextAlignLeft);
    QCOMPARE(block.text(), QStringList {QStringLiteral("ИТОГ 1")});
    // Font and format hold one byte for each character. "ИТОГ 1" has six characters with the
    // space, hence six bytes of font 2 and six of format 0.
    QCOMPARE(block.font(), QList<QByteArray> {QByteArray(6, '\x02')});
    QCOMPARE(block.format(), QList<QByteArray> {QByteArray(6, '\0')});
    // Line spacing is one number per line of the block, here for its single line.
    QCOMPARE(block.lineSpacing(), QList<int> {5});
    QCOMPARE(block.spacesBefore(), 3);
}

// An empty text still sends a document. Its block has nothing set but the alignment, so it is
// compared with a default block aligned to the left.
void TestExecutors::emptyTextLine()
{
    EmulationFixture::publishPrinterState(0);
    QSignalSpy sent(&m_printer, &VornPrinterProxy::sendDoc);
    EmulationFixture::run(FrCommand::PrintText, map({{"text", QString()}}), &m_printer);
    QCOMPARE(sent.size(), 1);
    frprint::DocumentBlock alignedOnly;
    alignedOnly.setAlignment(frprint::TextAlignLeft);
    QCOMPARE(sentDocument(sent, 0).blocks(), QList<frprint::DocumentBlock> {alignedOnly});
}

void TestExecutors::ticketEndOnlyAfterLines()
{
    EmulationFixture::publishPrinterState(0);
    QSignalSpy sent(&m_printer, &VornPrinterProxy::sendDoc);
    EmulationFixture::run(FrCommand::PrintText, map({{"text", QStringLiteral("a")}}), &m_printer);
    const core::FrTask first = EmulationFixture::run(FrCommand::FinishTicket, {}, &m_printer);
    // The first ticket end used up the pending line, so this one succeeds without sending
    // anything. That makes two documents in all: the line and one end.
    const core::FrTask second = EmulationFixture::run(FrCommand::FinishTicket, {}, &m_printer);

    QCOMPARE(first.state(), FrTaskState::Done);
    QCOMPARE(second.state(), FrTaskState::Done);
    QCOMPARE(sent.size(), 2);
    const frprint::TextPrinterDocument end = sentDocument(sent, 1);
    QCOMPARE(end.currentTicketAction(), quint8(frprint::TextPrinterDocument::CutTicket));
    // The end of a ticket carries one empty block along with the cut.
    QCOMPARE(end.blocks(), QList<frprint::DocumentBlock> {frprint::DocumentBlock::emptyBlock(
                                   1, frprint::TextAlignRight, 1)});
}

void TestExecutors::refusedLineStillNeedsTicketEnd()
{
    // With the paper out both lines and the ticket end between them are refused, but the first
    // line already leaves a ticket to be ended. The refused end must not clear that.
    EmulationFixture::publishPrinterState(frprint::TxtPrinterError::NoPaper);
    QSignalSpy sent(&m_printer, &VornPrinterProxy::sendDoc);
    QCOMPARE(EmulationFixture::run(FrCommand::PrintText, map({{"text", QStringLiteral("a")}}),
                                   &m_printer)
                     .cmd()
                     .result(),
             FrResult::NoPaper);
    QCOMPARE(EmulationFixture::run(FrCommand::FinishTicket, {}, &m_printer).cmd().result(),
             FrResult::NoPaper);
    EmulationFixture::run(FrCommand::PrintText, map({{"text", QStringLiteral("b")}}), &m_printer);
    QVERIFY(sent.isEmpty());

    // Once the printer is ready, a single ticket end sends one cut, although neither line was
    // printed and two had been asked for.
    EmulationFixture::publishPrinterState(0);
    QCOMPARE(EmulationFixture::run(FrCommand::FinishTicket, {}, &m_printer).cmd().result(),
             quint8(0));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sentDocument(sent, 0).currentTicketAction(),
             quint8(frprint::TextPrinterDocument::CutTicket));
}

// Neighbouring text lines are gathered into one block, and a tag ends the block. From A, B, the
// tag and C come three blocks: A with B, the tag, then C alone. Joining all the text first would
// put C above the tag.
void TestExecutors::documentKeepsLineAndTagOrder()
{
    const QVariantList lines
            = {QStringLiteral("A"), QStringLiteral("B"),
               map({{"tag", 1008}, {"value", QStringLiteral("x@y.ru")}}), QStringLiteral("C")};
    QSignalSpy sent(&m_printer, &VornPrinterProxy::sendDoc);
    // No printer state is published in this test and the document is sent all the same, unlike a
    // PrintText line, which answers NoPrinter in that case.
    const core::FrTask task = EmulationFixture::run(
            FrCommand::PrintDocument, map({{"document", map({{"data", map({{"lines", lines}})}})}}),
            &m_printer);

    QCOMPARE(task.state(), FrTaskState::Done);
    QCOMPARE(sent.size(), 1);
    // The expected blocks come from the same formatter, so the test fixes their grouping and order
    // and not the details of their layout.
    core::PrintDocumentFormatter formatter;
    QList<frprint::DocumentBlock> expected;
    expected << formatter.prpareSimpleBlock({QStringLiteral("A"), QStringLiteral("B")},
                                            frprint::TextAlignLeft, 1, 1, 7);
    expected << formatter.addBarcode(fiscal::PropertyTag(1008), QStringLiteral("x@y.ru"));
    expected << formatter.prpareSimpleBlock({QStringLiteral("C")}, frprint::TextAlignLeft, 1, 1, 7);
    const frprint::TextPrinterDocument doc = sentDocument(sent, 0);
    QCOMPARE(doc.blocks(), expected);
    QCOMPARE(doc.currentTicketAction(), quint8(frprint::TextPrinterDocument::CutTicket));
}

// A command without a document is no error: it succeeds and sends one document with no blocks.
void TestExecutors::documentWithoutContent()
{
    QSignalSpy sent(&m_printer, &VornPrinterProxy::sendDoc);
    QCOMPARE(EmulationFixture::run(FrCommand::PrintDocument, {}, &m_printer).cmd().result(),
             quint8(0));
    QCOMPARE(sent.size(), 1);
    QVERIFY(sentDocument(sent, 0).blocks().isEmpty());
}

// The receipts in kept are handed over in turn. keeperLives tells whether the LastReceipt still
// exists when the command runs, and file, when not empty, is written in place of the receipt's
// file. An empty printed means that no copy may be sent.
void TestExecutors::printLastCheck_data()
{
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<bool>("keeperLives");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("printed");

    QTest::newRow("none printed yet")
            << QStringList() << false << QByteArray() << int(FrResult::NoSuchCheck) << QString();
    QTest::newRow("the last one") << QStringList {QStringLiteral("ЧЕК 1")} << false << QByteArray()
                                  << 0 << QStringLiteral("ЧЕК 1");
    // Kept back to back, while the first may still be on its way to the disk, or after a
    // restart, when only the file is left.
    const QStringList three
            = {QStringLiteral("ЧЕК 1"), QStringLiteral("ЧЕК 2"), QStringLiteral("ЧЕК 3")};
    QTest::newRow("the newest while written")
            << three << true << QByteArray() << 0 << QStringLiteral("ЧЕК 3");
    QTest::newRow("the newest after a restart")
            << three << false << QByteArray() << 0 << QStringLiteral("ЧЕК 3");
    // JSON that breaks off, and in the next row JSON that is whole but has no blocks, count as no
    // receipt at all.
    QTest::newRow("unreadable file") << QStringList() << false << QByteArray("{\"blocks\": [")
                                     << int(FrResult::NoSuchCheck) << QString();
    QTest::newRow("no blocks") << QStringList() << false << QByteArray("{\"ticketAction\": 5}")
                               << int(FrResult::NoSuchCheck) << QString();
}

void TestExecutors::printLastCheck()
{
    QFETCH(QStringList, kept);
    QFETCH(bool, keeperLives);
    QFETCH(QByteArray, file);
    QFETCH(int, result);
    QFETCH(QString, printed);
    // Held by pointer so that it can be destroyed in the middle of the test, as a restart would
    // do.
    auto last = std::make_unique<LastReceipt>();
    for (const QString &text : kept)
        last->keep(receiptOf(text));
    // Without the keeper the command has just the file to go by. The row with three receipts
    // expects the third there, so the newest has to be on the disk once the destructor is done.
    if (!keeperLives)
        last.reset();
    // Written after the keeper is gone, so that it cannot replace this content. The QFile closes
    // at the end of the block, which puts the bytes on the disk before the command reads them.
    if (!file.isEmpty()) {
        QFile out(LastReceipt::defaultPath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    // The spy watches sendCommand and not sendDoc, because the logging mark belongs to the
    // command.
    QSignalSpy sent(&m_printer, &VornPrinterProxy::sendCommand);

    const core::FrTask task = EmulationFixture::run(FrCommand::PrintLastCheck, {}, &m_printer);

    QCOMPARE(int(task.cmd().result()), result);
    QCOMPARE(task.state(), result == 0 ? FrTaskState::Done : FrTaskState::Failed);
    const QList<bus::RelaydCommand> copies = printCommands(sent);
    QCOMPARE(copies.size(), printed.isEmpty() ? 0 : 1);
    if (printed.isEmpty())
        return;
    // Its print blocks stay out of the logs, the print service's included, as the
    // receipt's did.
    QVERIFY(!copies.first().isLogged());
    frprint::TextPrinterDocument doc;
    // The print command carries the document as its parameters, so the document is built from them
    // again.
    doc.setMap(copies.first().params());
    QCOMPARE(copiedLine(doc), printed);
    QCOMPARE(doc.currentTicketAction(), quint8(frprint::TextPrinterDocument::CutTicket));
    // The file keeps the original, never the copy.
    last.reset();
    // The keeper is destroyed first, so a write still on its way is finished before the file is
    // read. A copy stored as the last receipt would have two blocks and give an empty line here.
    QCOMPARE(keptFileLine(), printed);
}

void TestExecutors::printLastCheckAfterAClose_data()
{
    // printed tells whether the check is settled while the command waits, and receipt is the text
    // kept just before that. An empty receipt means settled without one. printedAgain is the line
    // expected on the copy.
    QTest::addColumn<bool>("printed");
    QTest::addColumn<QString>("receipt");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("printedAgain");

    QTest::newRow("its receipt comes meanwhile")
            << true << QStringLiteral("ЧЕК 2") << 0 << QStringLiteral("ЧЕК 2");
    // The server refused it: there is no receipt of it to wait for.
    QTest::newRow("it will have none") << true << QString() << 0 << QStringLiteral("ЧЕК 1");
    // Not within the printer check's bound; the one before is not the last check.
    QTest::newRow("its receipt does not come")
            << false << QString() << int(FrResult::PreviousOperationUnfinished) << QString();
}

void TestExecutors::printLastCheckAfterAClose()
{
    QFETCH(bool, printed);
    QFETCH(QString, receipt);
    QFETCH(int, result);
    QFETCH(QString, printedAgain);
    // Declared before the ClosedCheck, whose thread keeps receipts in it, and so destroyed after
    // it.
    LastReceipt last;
    // The receipt of the check before. It may be printed again only when the newer check turns out
    // to have none.
    last.keep(receiptOf(QStringLiteral("ЧЕК 1")));
    QSignalSpy sent(&m_printer, &VornPrinterProxy::sendCommand);
    // Declared outside the inner scope so that the result can be examined after the ClosedCheck is
    // gone. By then the thread has ended and the debt is settled, whatever the row.
    core::FrTask task;
    {
        const ClosedCheck check(last, printed, receipt);
        task = EmulationFixture::run(FrCommand::PrintLastCheck, {}, &m_printer);
    }

    QCOMPARE(int(task.cmd().result()), result);
    const QList<bus::RelaydCommand> copies = printCommands(sent);
    QCOMPARE(copies.size(), printedAgain.isEmpty() ? 0 : 1);
    if (printedAgain.isEmpty())
        return;
    QVERIFY(!copies.first().isLogged());
    frprint::TextPrinterDocument doc;
    doc.setMap(copies.first().params());
    QCOMPARE(copiedLine(doc), printedAgain);
}

// The reports succeed in their own modes, and the first of them does so with or without a type.
void TestExecutors::reportsChangeNothing_data()
{
    QTest::addColumn<quint8>("state");
    QTest::addColumn<quint8>("code");
    QTest::addColumn<QVariantMap>("data");
    QTest::newRow("0x67 type 1") << quint8(0x20) << FrCommand::ReportWithoutClearing
                                 << map({{"type", 1}});
    QTest::newRow("0x67 no type") << quint8(0x20) << FrCommand::ReportWithoutClearing
                                  << QVariantMap();
    QTest::newRow("0x5A") << quint8(0x30) << FrCommand::ReportWithClearing << QVariantMap();
    QTest::newRow("0x77") << quint8(0x30) << FrCommand::CommonClearing << QVariantMap();
}

void TestExecutors::reportsChangeNothing()
{
    QFETCH(quint8, state);
    QFETCH(quint8, code);
    QFETCH(QVariantMap, data);
    // The counters are set to values other than zero, so a report that cleared or advanced one of
    // them would show in the comparison.
    EmulationFixture::setFullState(
            {{QStringLiteral("cycleNumber"), 7}, {QStringLiteral("lastCheckNumber"), 41}});
    EmulationFixture::setState(state);
    // Taken after both settings, so that only the command lies between the two snapshots.
    const FscDeviceState before = FscDeviceState::snapshot();

    const core::FrTask task = EmulationFixture::run(code, data);

    QCOMPARE(task.state(), FrTaskState::Done);
    QVERIFY(task.cmd().resultData().isEmpty());
    QVERIFY(FscDeviceState::snapshot() == before);
}

// No table is written here, so the values read are the defaults. An unknown table is told apart
// from an unknown column of a table that exists.
void TestExecutors::readTableCell_data()
{
    QTest::addColumn<QVariantMap>("cell");
    QTest::addColumn<int>("result");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("TCP port") << map({{"table", 2}, {"row", 1}, {"col", 91}}) << 0
                              << QVariant(3333);
    QTest::newRow("cashier name") << map({{"table", 3}, {"row", 1}, {"col", 2}}) << 0
                                  << QVariant(QStringLiteral("Кассир"));
    QTest::newRow("no table 5") << map({{"table", 5}, {"row", 1}, {"col", 1}})
                                << int(FrResult::WrongTable) << QVariant();
    QTest::newRow("no table 20") << map({{"table", 20}, {"row", 1}, {"col", 1}})
                                 << int(FrResult::WrongTable) << QVariant();
    QTest::newRow("no such field") << map({{"table", 3}, {"row", 1}, {"col", 9}})
                                   << int(FrResult::WrongField) << QVariant();
}

void TestExecutors::readTableCell()
{
    QFETCH(QVariantMap, cell);
    QFETCH(int, result);
    QFETCH(QVariant, value);
    // Table commands belong to mode 4. In another mode the answer would be NotInThisMode and not
    // the table's own result.
    EmulationFixture::setState(0x40);
    const core::FrTask task = EmulationFixture::run(FrCommand::ReadTableCell, cell);
    QCOMPARE(int(task.cmd().result()), result);
    if (result != 0) {
        QVERIFY(task.cmd().resultData().isEmpty());
        return;
    }
    const QVariant read = task.cmd().resultData().value(QStringLiteral("val"));
    // The number type inside the answer is left open, so numbers are compared as unsigned integers
    // and text as text.
    if (value.type() == QVariant::String)
        QCOMPARE(read.toString(), value.toString());
    else
        QCOMPARE(read.toULongLong(), value.toULongLong());
}

void TestExecutors::writtenCellIsStored()
{
    EmulationFixture::setState(0x40);
    // The flag is cleared through one object and read through another further down, so it has to
    // be kept outside them. Clearing it first shows that the writes set it.
    core::FrPasswords().setIsChanged(false);
    const core::FrTask password = EmulationFixture::run(
            FrCommand::WriteTableCell, map({{"table", 3}, {"row", 2}, {"col", 1}, {"val", 4321}}));
    // A second write to the same row, with text this time. The check below wants both values, so
    // this write must not undo the number stored before it.
    const core::FrTask name = EmulationFixture::run(
            FrCommand::WriteTableCell,
            map({{"table", 3}, {"row", 2}, {"col", 2}, {"val", QStringLiteral("Петрова")}}));
    QCOMPARE(password.state(), FrTaskState::Done);
    QCOMPARE(name.state(), FrTaskState::Done);
    QVERIFY(name.cmd().resultData().isEmpty());

    core::FrPasswords passwords;
    // A new object is loaded, so the values come from the store and not from memory the commands
    // left behind.
    QVERIFY(passwords.load());
    QCOMPARE(passwords.getValue(2, 1).toUInt(), 4321u);
    QCOMPARE(passwords.getValue(2, 2).toString(), QStringLiteral("Петрова"));
    QVERIFY(passwords.isChanged());
}

void TestExecutors::refusedWriteLeavesTable_data()
{
    QTest::addColumn<QVariantMap>("cell");
    QTest::addColumn<int>("result");
    QTest::newRow("no table") << map({{"table", 8}, {"row", 1}, {"col", 1}, {"val", 1}})
                              << int(FrResult::WrongTable);
    QTest::newRow("no field") << map({{"table", 2}, {"row", 1}, {"col", 200}, {"val", 1}})
                              << int(FrResult::WrongField);
    // Table, row and column exist, but 70000 does not fit the 16 bits of a port, whose highest
    // number is 65535. Such a value is answered with WrongRow.
    QTest::newRow("port out of range")
            << map({{"table", 2}, {"row", 1}, {"col", 91}, {"val", 70000}})
            << int(FrResult::WrongRow);
}

void TestExecutors::refusedWriteLeavesTable()
{
    QFETCH(QVariantMap, cell);
    QFETCH(int, result);
    EmulationFixture::setState(0x40);
    const core::FrTask task = EmulationFixture::run(FrCommand::WriteTableCell, cell);
    QCOMPARE(int(task.cmd().result()), result);
    QCOMPARE(task.state(), FrTaskState::Failed);
    QCOMPARE(core::FrTypeAndModes().tcpPort(), quint16(3333));
}

// Makes a QCoreApplication, which the application name used for the versions relies on, and needs
// no display. The class is declared in a source file, so its moc output has to be included below
// it.
QTEST_GUILESS_MAIN(TestExecutors)
#include "tst_executors.moc"
