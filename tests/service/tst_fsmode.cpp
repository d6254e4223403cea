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

constexpr quint8 FS_MODE = 0x60;

QByteArray documentNumber(quint32 number)
{
    return qtkit::BCD::int2bcd(number, 8);
}

} // namespace

class TestFsMode : public QObject
{
    Q_OBJECT

private slots:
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
    QCOMPARE(int(FscModeSwitch::exitMode(nullptr, nullptr)), 0);
    m_fixture.reset();
}

core::FrTask TestFsMode::run(quint8 code, const QByteArray &params)
{
    core::FrTask task(1, core::FrTask::DefaultFlags, core::FrCmd(code, rc::decode(code, params)));
    FscModeSwitch::createExecutor(nullptr, nullptr)->execute(task);
    return task;
}

void TestFsMode::admission()
{
    const QSet<int> admitted
            = {0x3C, 0x3F, 0x45, 0x4B, 0x4C, 0x4D, 0x58, 0x64, 0x75, 0x91, 0x95, 0x9D,
               0xA5, 0xD1, 0xD2, 0xDE, 0xA4, 0xA6, 0xA7, 0xA8, 0xAB, 0xB6, 0xDC, 0xE9};
    for (int code = 0; code <= 0xFF; ++code) {
        // 0xE8 without a fragment keeps the refusal of the common dispatch.
        if (code == 0xE8)
            continue;
        const core::FrTask task = EmulationFixture::run(quint8(code));
        QVERIFY2((task.cmd().result() == 0x66) != admitted.contains(code),
                 qPrintable(QStringLiteral("code 0x%1").arg(code, 2, 16, QLatin1Char('0'))));
    }
}

void TestFsMode::commandsChangeNothing_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<QByteArray>("params");

    QTest::newRow("read the storage") << quint8(0xA4) << QByteArray("\x30\x01\x02", 3);
    QTest::newRow("activation") << quint8(0xA6) << QByteArray(1, '\1');
    QTest::newRow("close the archive") << quint8(0xA7) << QByteArray();
    QTest::newRow("registration report") << quint8(0xA8) << QByteArray();
    QTest::newRow("document by number") << quint8(0xAB) << documentNumber(12);
    QTest::newRow("document in tags") << quint8(0xB6) << documentNumber(99999999);
    QTest::newRow("build the registration report") << quint8(0xDC) << QByteArray(4, '\xFF');
}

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
    LogCapture log;
    QCOMPARE(int(run(0xA6, QByteArray(1, '\7')).cmd().result()), 0);
    QCOMPARE(log.count(QStringLiteral("preview")), 1);
}

void TestFsMode::otherModesCommandsRefused_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<QByteArray>("params");

    QTest::newRow("open a check") << quint8(0x92) << rc::openCheck(1);
    QTest::newRow("tag block") << quint8(0xEA) << rc::flagsOnly();
    QTest::newRow("report without clearing") << quint8(0x67) << QByteArray(1, '\1');
}

void TestFsMode::otherModesCommandsRefused()
{
    QFETCH(quint8, code);
    QFETCH(QByteArray, params);

    const core::FrTask task = run(code, params);
    QCOMPARE(int(task.cmd().result()), 0x66);
    QCOMPARE(task.state(), FrTaskState::Failed);
}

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

    const int piece = (block.size() + pieces - 1) / pieces;
    for (int i = 0; i < pieces; ++i) {
        const core::FrTask task
                = run(0xE8, rc::fragment(quint8(pieces), quint8(i), block.mid(i * piece, piece)));
        QCOMPARE(int(task.cmd().result()), 0);
        QCOMPARE(task.state(), FrTaskState::Done);
    }

    const quint16 tag = quint16(uchar(block.at(0)) | uchar(block.at(1)) << 8);
    QByteArray readBack;
    int count = 0;
    for (int number = 0; number == 0 || number < count; ++number) {
        const core::FrTask task = run(0xE9, rc::readTag(tag, quint8(number)));
        QCOMPARE(int(task.cmd().result()), 0);
        count = task.cmd().resultData().value(QStringLiteral("cnt")).toInt();
        readBack += task.cmd().resultData().value(QStringLiteral("data")).toByteArray();
    }
    QCOMPARE(count, (block.size() + 1023) / 1024);
    QCOMPARE(readBack, block);
}

void TestFsMode::nothingToRead_data()
{
    QTest::addColumn<quint16>("tag");
    QTest::addColumn<quint8>("number");

    QTest::newRow("tag never sent") << quint16(1009) << quint8(0);
    QTest::newRow("fragment beyond the tag") << quint16(1008) << quint8(1);
}

void TestFsMode::nothingToRead()
{
    QFETCH(quint16, tag);
    QFETCH(quint8, number);

    QCOMPARE(int(run(0xE8, rc::tag(1008, "a@b.c")).cmd().result()), 0);
    const core::FrTask task = run(0xE9, rc::readTag(tag, number));
    QCOMPARE(int(task.cmd().result()), 0xDA);
    // Nothing to read is an answer, not a failed command.
    QCOMPARE(task.state(), FrTaskState::Done);
}

void TestFsMode::badFragmentLeavesBuffer_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<int>("result");

    QTest::newRow("no pieces") << rc::fragment(0, 0, rc::tlv(1009, "x")) << 0x66;
    QTest::newRow("number beyond the count") << rc::fragment(2, 2, rc::tlv(1009, "x")) << 0x66;
    QTest::newRow("out of order") << rc::fragment(2, 1, rc::tlv(1009, "x")) << 0x66;
    QTest::newRow("length not the value's")
            << rc::fragment(1, 0, QByteArray("\xF1\x03\x09\x00x", 5)) << 0x66;
    QTest::newRow("value its tag refuses") << rc::tag(1008, QByteArray(65, 'a')) << 0x66;
}

void TestFsMode::badFragmentLeavesBuffer()
{
    QFETCH(QByteArray, params);
    QFETCH(int, result);

    QCOMPARE(int(run(0xE8, rc::tag(1008, "a@b.c")).cmd().result()), 0);
    const core::FrTask task = run(0xE8, params);
    QCOMPARE(int(task.cmd().result()), result);
    QCOMPARE(task.state(), FrTaskState::Failed);
    const core::FrTask read = run(0xE9, rc::readTag(1008, 0));
    QCOMPARE(read.cmd().resultData().value(QStringLiteral("data")).toByteArray(),
             rc::tlv(1008, "a@b.c"));
}

void TestFsMode::leavingModeEmptiesBuffer()
{
    QCOMPARE(int(run(0xE8, rc::tag(1008, "a@b.c")).cmd().result()), 0);
    QCOMPARE(int(FscModeSwitch::exitMode(nullptr, nullptr)), 0);
    EmulationFixture::setState(FS_MODE);
    QCOMPARE(int(run(0xE9, rc::readTag(1008, 0)).cmd().result()), 0xDA);
}

void TestFsMode::fragmentsAreBounded()
{
    const QByteArray value(4000, 'v');
    quint16 tag = 40000;
    core::FrCmd::Result result = 0;
    for (int sent = 0; sent < 1000 && result == 0; ++sent)
        result = run(0xE8, rc::tag(tag++, value)).cmd().result();
    QCOMPARE(int(result), 0xDC);
    // What the buffer took is still there; what it refused is not.
    QCOMPARE(int(run(0xE9, rc::readTag(40000, 0)).cmd().result()), 0);
    QCOMPARE(int(run(0xE9, rc::readTag(tag - 1, 0)).cmd().result()), 0xDA);

    QCOMPARE(int(FscModeSwitch::exitMode(nullptr, nullptr)), 0);
    EmulationFixture::setState(FS_MODE);
    QCOMPARE(int(run(0xE8, rc::tag(tag, value)).cmd().result()), 0);
}

void TestFsMode::boundCountsWhatIsHeld()
{
    // A quarter of the bound in one tag, the largest a tag gets. Its first fragment sent
    // again and again: an unfinished tag that starts over is not counted twice.
    const int quarter = FscPropertyBuffer::MAX_BYTES / 4;
    const QByteArray block = rc::tlv(40000, QByteArray(quarter - 4, 'q'));
    const QByteArray head = block.left(quarter / 2);
    FscPropertyBuffer buffer;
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
    QCOMPARE(buffer.addInputFragment(fiscal::FiscalDocPropertyFragment(1, 0, rc::tlv(1, "x"))),
             FscPropertyBuffer::AddResult::Overflow);

    // Taking the complete tags out frees what they held.
    buffer.cleanProperties();
    QCOMPARE(buffer.addInputFragment(fiscal::FiscalDocPropertyFragment(1, 0, block)),
             FscPropertyBuffer::AddResult::Added);
    buffer.clean();
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(buffer.addInputFragment(fiscal::FiscalDocPropertyFragment(1, 0, block)),
                 FscPropertyBuffer::AddResult::Added);
    }
}

QTEST_GUILESS_MAIN(TestFsMode)
#include "tst_fsmode.moc"
