// The fiscal-storage access mode run directly on protocol tasks whose parameters the
// protocol core decoded: the commands it only acknowledges, and the fiscal-tag fragments it
// keeps until the mode is left.

#include "emulationfixture.h"
#include "registercommands.h"

#include "frtasks/fscbasemodeexecutor.h"
#include "frtasks/fscmodeswitch.h"
#include "frtasks/fscpropertybuffer.h"

#include "qtkit/bcd.h"
#include "support/logcapture.h"
#include "taxpapers/fiscaldocpropertyfragment.h"
#include "vornframe/frprotocol.h"

#include <QTest>

#include <memory>

namespace rc = RegisterCommands;

namespace {

// State byte the register is put in before each test and again after each exit inside a test;
// exitMode() accepts it and clears it.
constexpr quint8 FS_MODE = 0x60;

// Packs the number as BCD with a width of 8, the form the document commands' parameters are
// decoded from. 99999999, the largest number used here, fills all eight digits.
QByteArray documentNumber(quint32 number)
{
    return qtkit::BCD::int2bcd(number, 8);
}

} // namespace

// Commands reach the mode by two roads: run() decodes real parameters and calls the executor
// directly, while admission() goes through the fixture's dispatch without parameters. The fragment
// buffer lives behind FscModeSwitch, not in this object, so what one test stores would reach the
// next if the mode were not left in between. The last test works on a buffer of its own.
class TestFsMode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void admission();
    void commandsChangeNothing_data();
    void commandsChangeNothing();
    void activationLogsItsParameters();
    void otherModesCommandsRefused_data();
    void otherModesCommandsRefused();

    void tagReadBack_data();
    void tagReadBack();
    void nothingToRead_data();
    void nothingToRead();
    void badFragmentLeavesBuffer_data();
    void badFragmentLeavesBuffer();
    void leavingModeEmptiesBuffer();
    void fragmentsAreBounded();

    void boundCountsWhatIsHeld();

private:
    static core::FrTask run(quint8 code, const QByteArray &params);

    std::unique_ptr<EmulationFixture> m_fixture;
};

// The fixture has to be valid before the state is set, since the state is part of the register it
// emulates.
void TestFsMode::init()
{
    m_fixture = std::make_unique<EmulationFixture>();
    QVERIFY(m_fixture->isValid());
    EmulationFixture::setState(FS_MODE);
}

void TestFsMode::cleanup()
{
    // Leaving the mode empties the fragment buffer for the next test.
    EmulationFixture::setState(FS_MODE);
    // The exit runs before the fixture is dropped, while the register whose state it changes still
    // exists. A refusal here would mean that fragments could leak into the next test.
    QCOMPARE(int(FscModeSwitch::exitMode(nullptr, nullptr)), 0);
    m_fixture.reset();
}

// No mode is passed to createExecutor(), so the choice of executor rests on the current register
// state; the caller must have set FS_MODE first. execute() writes the result, the answer data and
// the task state into the local task, which is then returned for inspection.
core::FrTask TestFsMode::run(quint8 code, const QByteArray &params)
{
    core::FrTask task(1, core::FrTask::DefaultFlags, core::FrCmd(code, rc::decode(code, params)));
    FscModeSwitch::createExecutor(nullptr, nullptr)->execute(task);
    return task;
}

// The set lists the codes that must get past the mode check, not codes that must succeed. They are
// run without parameters, so an admitted one may still fail with another result.
void TestFsMode::admission()
{
    const QSet<int> admitted = {FrCommand::Acknowledge,
                                FrCommand::DeviceState,
                                FrCommand::StateCode,
                                FrCommand::SetTime,
                                FrCommand::PrintText,
                                FrCommand::CashInDrawer,
                                FrCommand::ShiftTotals,
                                FrCommand::SetDate,
                                FrCommand::FinishTicket,
                                FrCommand::ReadRegister,
                                FrCommand::PrintLastCheck,
                                FrCommand::Version,
                                FrCommand::DeviceType,
                                FrCommand::SetTimeZone,
                                FrCommand::ReadTimeZone,
                                FrCommand::PrintDocument,
                                FrCommand::ReadFiscalStorage,
                                FrCommand::Activation,
                                FrCommand::CloseArchive,
                                FrCommand::RegistrationReport,
                                FrCommand::DocumentByNumber,
                                FrCommand::DocumentByNumberInTags,
                                FrCommand::BuildRegistrationReport,
                                FrCommand::ReadFiscalTag};
    // The counter is an int because a quint8 would wrap from 0xFF to 0 and the loop would not end.
    for (int code = 0; code <= 0xFF; ++code) {
        // A fiscal tag fragment without its fragment keeps the refusal of the common dispatch.
        if (code == FrCommand::FiscalTagFragment)
            continue;
        const core::FrTask task = EmulationFixture::run(quint8(code));
        // The inequality of the two booleans checks both directions at once. OpenCheck is not in
        // the set, so contains() is false and the result has to be NotInThisMode; Version is in
        // the set, so NotInThisMode would fail the check.
        QVERIFY2((task.cmd().result() == FrResult::NotInThisMode) != admitted.contains(code),
                 qPrintable(QStringLiteral("code 0x%1").arg(code, 2, 16, QLatin1Char('0'))));
    }
}

// Each row carries parameters that its command can decode, so the results come from the executor
// and not from a parameter error.
void TestFsMode::commandsChangeNothing_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<QByteArray>("params");

    QTest::newRow("read the storage")
            << FrCommand::ReadFiscalStorage << QByteArray("\x30\x01\x02", 3);
    QTest::newRow("activation") << FrCommand::Activation << QByteArray(1, '\1');
    QTest::newRow("close the archive") << FrCommand::CloseArchive << QByteArray();
    QTest::newRow("registration report") << FrCommand::RegistrationReport << QByteArray();
    QTest::newRow("document by number") << FrCommand::DocumentByNumber << documentNumber(12);
    QTest::newRow("document in tags")
            << FrCommand::DocumentByNumberInTags << documentNumber(99999999);
    QTest::newRow("build the registration report")
            << FrCommand::BuildRegistrationReport << QByteArray(4, '\xFF');
}

// Four things together make a plain acknowledgement: the command is ready, its result is 0, it
// returns no data and the task is Done. The last check guards the mode itself, which must stay
// entered for the commands that follow.
void TestFsMode::commandsChangeNothing()
{
    QFETCH(quint8, code);
    QFETCH(QByteArray, params);

    const core::FrTask task = run(code, params);
    QVERIFY(task.cmd().isReady());
    QCOMPARE(int(task.cmd().result()), 0);
    QVERIFY(task.cmd().resultData().isEmpty());
    QCOMPARE(task.state(), FrTaskState::Done);
    QCOMPARE(EmulationFixture::state(), FS_MODE);
}

void TestFsMode::activationLogsItsParameters()
{
    // The capture has to exist before the command runs, or the message would be missed. Exactly
    // one match is required, so logging the parameters twice fails too.
    LogCapture log;
    QCOMPARE(int(run(FrCommand::Activation, QByteArray(1, '\7')).cmd().result()), 0);
    QCOMPARE(log.count(QStringLiteral("preview")), 1);
}

void TestFsMode::otherModesCommandsRefused_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<QByteArray>("params");

    QTest::newRow("open a check") << FrCommand::OpenCheck << rc::openCheck(1);
    QTest::newRow("tag block") << FrCommand::OpenTagBlock << rc::flagsOnly();
    QTest::newRow("report without clearing")
            << FrCommand::ReportWithoutClearing << QByteArray(1, '\1');
}

// A refusal by mode ends the task as Failed, unlike the NoData answer in nothingToRead(), which
// leaves it Done.
void TestFsMode::otherModesCommandsRefused()
{
    QFETCH(quint8, code);
    QFETCH(QByteArray, params);

    const core::FrTask task = run(code, params);
    QCOMPARE(int(task.cmd().result()), int(FrResult::NotInThisMode));
    QCOMPARE(task.state(), FrTaskState::Failed);
}

// The block is the whole encoded tag: two bytes of tag, two of length, then the value. The rows
// give 9, 14, 14 and 1504 bytes, so the last one needs two answers of at most 1024 bytes when read
// back.
void TestFsMode::tagReadBack_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("pieces");

    QTest::newRow("known tag") << rc::tlv(1008, "a@b.c") << 1;
    QTest::newRow("tag of no template") << rc::tlv(40000, QByteArray(10, '\1')) << 1;
    QTest::newRow("tag sent in three pieces") << rc::tlv(1192, "0123456789") << 3;
    QTest::newRow("tag longer than one answer") << rc::tlv(40001, QByteArray(1500, 'z')) << 1;
}

void TestFsMode::tagReadBack()
{
    QFETCH(QByteArray, block);
    QFETCH(int, pieces);

    // Rounded up so that the given number of pieces covers the whole block. For 14 bytes in 3
    // pieces this is (14 + 2) / 3 = 5, and mid() cuts the pieces to 5, 5 and 4 bytes.
    const int piece = (block.size() + pieces - 1) / pieces;
    for (int i = 0; i < pieces; ++i) {
        const core::FrTask task
                = run(FrCommand::FiscalTagFragment,
                      rc::fragment(quint8(pieces), quint8(i), block.mid(i * piece, piece)));
        QCOMPARE(int(task.cmd().result()), 0);
        QCOMPARE(task.state(), FrTaskState::Done);
    }

    // The tag number is stored low byte first: 1008 is 0x03F0, sent as F0 03. The uchar casts
    // matter where char is signed, as 0xF0 would otherwise extend to a negative number and
    // overwrite the high byte.
    const quint16 tag = quint16(uchar(block.at(0)) | uchar(block.at(1)) << 8);
    QByteArray readBack;
    int count = 0;
    // The number of answers is known only after the first one arrives, so number 0 is let through
    // whatever the count is. If the first read gave no count, the loop would stop after one pass
    // and the comparison below would fail.
    for (int number = 0; number == 0 || number < count; ++number) {
        const core::FrTask task = run(FrCommand::ReadFiscalTag, rc::readTag(tag, quint8(number)));
        QCOMPARE(int(task.cmd().result()), 0);
        count = task.cmd().resultData().value(QStringLiteral("cnt")).toInt();
        readBack += task.cmd().resultData().value(QStringLiteral("data")).toByteArray();
    }
    // Rounds up to whole answers of 1024 bytes: 1504 + 1023 = 2527 gives 2, while 9 + 1023 = 1032
    // gives 1.
    QCOMPARE(count, (block.size() + 1023) / 1024);
    QCOMPARE(readBack, block);
}

void TestFsMode::nothingToRead_data()
{
    QTest::addColumn<quint16>("tag");
    QTest::addColumn<quint8>("number");

    QTest::newRow("tag never sent") << quint16(1009) << quint8(0);
    // Tag 1008 is stored as 9 bytes, which fit in one answer; numbering starts at 0, so number 1
    // is already past the end.
    QTest::newRow("fragment beyond the tag") << quint16(1008) << quint8(1);
}

void TestFsMode::nothingToRead()
{
    QFETCH(quint16, tag);
    QFETCH(quint8, number);

    // The stored tag makes sure the buffer is not empty, so NoData has to come from the tag or
    // fragment number asked for.
    QCOMPARE(int(run(FrCommand::FiscalTagFragment, rc::tag(1008, "a@b.c")).cmd().result()), 0);
    const core::FrTask task = run(FrCommand::ReadFiscalTag, rc::readTag(tag, number));
    QCOMPARE(int(task.cmd().result()), int(FrResult::NoData));
    // Nothing to read is an answer, not a failed command.
    QCOMPARE(task.state(), FrTaskState::Done);
}

void TestFsMode::badFragmentLeavesBuffer_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<int>("result");

    QTest::newRow("no pieces") << rc::fragment(0, 0, rc::tlv(1009, "x"))
                               << int(FrResult::NotInThisMode);
    // Numbers run from 0 to count - 1, so with a count of 2 the last valid number is 1.
    QTest::newRow("number beyond the count")
            << rc::fragment(2, 2, rc::tlv(1009, "x")) << int(FrResult::NotInThisMode);
    // Number 1 is valid for a count of 2, but number 0 of this tag has not been sent.
    QTest::newRow("out of order") << rc::fragment(2, 1, rc::tlv(1009, "x"))
                                  << int(FrResult::NotInThisMode);
    // F1 03 is tag 1009 and 09 00 announces nine bytes, yet only one follows. The size 5 is given
    // explicitly because the literal contains a zero byte, at which a plain string would end.
    QTest::newRow("length not the value's")
            << rc::fragment(1, 0, QByteArray("\xF1\x03\x09\x00x", 5))
            << int(FrResult::NotInThisMode);
    // The block is well formed, with a length that matches its 65 characters; the refusal comes
    // from what tag 1008 accepts as a value.
    QTest::newRow("value its tag refuses")
            << rc::tag(1008, QByteArray(65, 'a')) << int(FrResult::NotInThisMode);
}

// A good tag goes in first and is read back after the refused fragment, byte for byte. This shows
// that a refusal neither empties the buffer nor damages the complete tags it holds.
void TestFsMode::badFragmentLeavesBuffer()
{
    QFETCH(QByteArray, params);
    QFETCH(int, result);

    QCOMPARE(int(run(FrCommand::FiscalTagFragment, rc::tag(1008, "a@b.c")).cmd().result()), 0);
    const core::FrTask task = run(FrCommand::FiscalTagFragment, params);
    QCOMPARE(int(task.cmd().result()), result);
    QCOMPARE(task.state(), FrTaskState::Failed);
    const core::FrTask read = run(FrCommand::ReadFiscalTag, rc::readTag(1008, 0));
    QCOMPARE(read.cmd().resultData().value(QStringLiteral("data")).toByteArray(),
             rc::tlv(1008, "a@b.c"));
}

void TestFsMode::leavingModeEmptiesBuffer()
{
    QCOMPARE(int(run(FrCommand::FiscalTagFragment, rc::tag(1008, "a@b.c")).cmd().result()), 0);
    QCOMPARE(int(FscModeSwitch::exitMode(nullptr, nullptr)), 0);
    // The mode is entered again because ReadFiscalTag has to reach this mode's executor; only then
    // does NoData say something about the buffer.
    EmulationFixture::setState(FS_MODE);
    QCOMPARE(int(run(FrCommand::ReadFiscalTag, rc::readTag(1008, 0)).cmd().result()),
             int(FrResult::NoData));
}

void TestFsMode::fragmentsAreBounded()
{
    // With its 4-byte header each tag takes 4004 bytes, so the limit of 1000 sends below stops at
    // about 4 MB if the buffer never refuses.
    const QByteArray value(4000, 'v');
    quint16 tag = 40000;
    core::FrCmd::Result result = 0;
    // Every send uses a new tag number, so the data adds up instead of restarting one tag. The
    // increment also happens for the refused send: afterwards tag - 1 is the refused tag and tag
    // itself is unused.
    for (int sent = 0; sent < 1000 && result == 0; ++sent)
        result = run(FrCommand::FiscalTagFragment, rc::tag(tag++, value)).cmd().result();
    QCOMPARE(int(result), int(FrResult::TagBufferFull));
    // What the buffer took is still there; what it refused is not.
    QCOMPARE(int(run(FrCommand::ReadFiscalTag, rc::readTag(40000, 0)).cmd().result()), 0);
    QCOMPARE(int(run(FrCommand::ReadFiscalTag, rc::readTag(tag - 1, 0)).cmd().result()),
             int(FrResult::NoData));

    // Leaving the mode must reset the byte count as well as drop the tags, or this next tag would
    // be refused as well.
    QCOMPARE(int(FscModeSwitch::exitMode(nullptr, nullptr)), 0);
    EmulationFixture::setState(FS_MODE);
    QCOMPARE(int(run(FrCommand::FiscalTagFragment, rc::tag(tag, value)).cmd().result()), 0);
}

void TestFsMode::boundCountsWhatIsHeld()
{
    // A quarter of the bound in one tag, the largest a tag gets. Its first fragment sent
    // again and again: an unfinished tag that starts over is not counted twice.
    const int quarter = FscPropertyBuffer::MAX_BYTES / 4;
    // The 4 bytes taken off are the tag and length header, so the encoded block is exactly a
    // quarter of the bound.
    const QByteArray block = rc::tlv(40000, QByteArray(quarter - 4, 'q'));
    const QByteArray head = block.left(quarter / 2);
    FscPropertyBuffer buffer;
    // Eight halves of a quarter add up to the whole bound. If each restart were counted, the
    // second half sent next would overflow; since only the latest start counts, the finished tag
    // holds one quarter.
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(buffer.addInputFragment(fiscal::FiscalDocPropertyFragment(2, 0, head)),
                 FscPropertyBuffer::AddResult::Added);
    }
    QCOMPARE(buffer.addInputFragment(
                     fiscal::FiscalDocPropertyFragment(2, 1, block.mid(quarter / 2))),
             FscPropertyBuffer::AddResult::Added);
    // The same tag again counts again: the bound is on what was taken since the last emptying.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(buffer.addInputFragment(fiscal::FiscalDocPropertyFragment(1, 0, block)),
                 FscPropertyBuffer::AddResult::Added);
    }
    // One quarter from the two fragments and three from the loop fill the bound. Division by 4 can
    // leave at most 3 spare bytes, and this smallest tag needs 5, so it cannot fit.
    QCOMPARE(buffer.addInputFragment(fiscal::FiscalDocPropertyFragment(1, 0, rc::tlv(1, "x"))),
             FscPropertyBuffer::AddResult::Overflow);

    // Taking the complete tags out frees what they held.
    buffer.cleanProperties();
    QCOMPARE(buffer.addInputFragment(fiscal::FiscalDocPropertyFragment(1, 0, block)),
             FscPropertyBuffer::AddResult::Added);
    // One quarter is held at this point. If clean() kept counting it, the fourth block below would
    // be the fifth quarter and overflow.
    buffer.clean();
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(buffer.addInputFragment(fiscal::FiscalDocPropertyFragment(1, 0, block)),
                 FscPropertyBuffer::AddResult::Added);
    }
}

QTEST_GUILESS_MAIN(TestFsMode)
#include "tst_fsmode.moc"
