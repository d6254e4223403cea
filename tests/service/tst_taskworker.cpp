// The task worker between the task buffer and the executors.

#include "emulationfixture.h"
#include "taskbufferclient.h"

#include "fsclientworker.h"
#include "kovartimings.h"

#include "qtkit/bcd.h"
#include "vorncore/frpasswords.h"
#include "vornframe/frprotocol.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Opens modes 1, 2 and 4 in these tests; 1111 serves as the password that is refused.
constexpr quint32 DEFAULT_PASSWORD = 58;
// Polls this far apart never come during a test: only a wake-up runs a task.
constexpr int HELD_BACK_MS = 3600 * 1000;

// Lays out the parameters as table, row with the high byte first, field, value. Table 3, row 2,
// field 1 begins with 03 00 02 01, and the value follows as given.
QByteArray cellWrite(quint8 table, quint16 row, quint8 field, const QByteArray &value)
{
    QByteArray parameters;
    parameters.append(char(table)).append(char(row >> 8)).append(char(row & 0xFF));
    parameters.append(char(field)).append(value);
    return parameters;
}

} // namespace

// Clients put commands into the task buffer, the worker runs them, and the tests look at both
// ends: the answers come back through the client, the worker's signals are caught by spies. A spy
// is bound to one worker object, so it has to be created after the last replacement of m_worker.
class TestTaskWorker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void tasksRunInBufferOrder_data();
    void tasksRunInBufferOrder();
    void queuedTaskRunsWithoutThePoll();
    void wordAfterTheStopIsIgnored();
    void modeChangesAnswered();
    void leavingProgrammingModeRepublishes();
    void leavingProgrammingModeWithEntryToSelectMode();
    void exitInSelectModeSignalsNothing();
    void shiftTotalsAreOnlyAcknowledged();

private:
    void holdPollsBack();
    // What a host worker does when a client has queued a task.
    void wakeWorker();

    // Declared before the worker, so the worker is destroyed first even when cleanup() has not
    // run.
    std::unique_ptr<EmulationFixture> m_fixture;
    std::unique_ptr<FSClientWorker> m_worker;
};

void TestTaskWorker::init()
{
    m_fixture = std::make_unique<EmulationFixture>();
    QVERIFY(m_fixture->isValid());
    // A change flag left set would make the first exit from mode 4 report changed cashiers that no
    // test wrote. It is cleared before the worker exists.
    core::FrPasswords().setIsChanged(false);
    m_worker = std::make_unique<FSClientWorker>();
    QVERIFY(m_worker->doStart());
}

void TestTaskWorker::cleanup()
{
    // The worker goes first because it runs on what the fixture set up.
    m_worker.reset();
    m_fixture.reset();
    // Default timings again, or the hour set by holdPollsBack() would hold in the next test.
    KovarTimings::setCurrent(KovarTimings());
}

// Replaces the worker that init() started. The timings are set first, so the new worker is
// constructed and started under them. Spies made on the old worker catch nothing from the new one.
void TestTaskWorker::holdPollsBack()
{
    KovarTimings heldBack;
    heldBack.busyPollMs = HELD_BACK_MS;
    heldBack.idlePollMs = HELD_BACK_MS;
    KovarTimings::setCurrent(heldBack);
    m_worker = std::make_unique<FSClientWorker>();
    QVERIFY(m_worker->doStart());
}

void TestTaskWorker::wakeWorker()
{
    // The queued call returns at once; the slot runs when the event loop next turns, which is
    // after the test has gone on to wait.
    QMetaObject::invokeMethod(m_worker.get(), &FSClientWorker::taskQueued, Qt::QueuedConnection);
}

void TestTaskWorker::tasksRunInBufferOrder_data()
{
    QTest::addColumn<bool>("wokenOnce");
    QTest::newRow("found by the poll") << false;
    // With the polls held back, the one wake-up runs all three.
    QTest::newRow("one wake-up") << true;
}

void TestTaskWorker::tasksRunInBufferOrder()
{
    QFETCH(bool, wokenOnce);
    if (wokenOnce)
        holdPollsBack();
    // Has to come after holdPollsBack(), which puts another worker into m_worker.
    QSignalSpy processed(m_worker.get(), &FSClientWorker::taskProcessed);
    TaskBufferClient first;
    TaskBufferClient second;
    // Both clients queue before the worker runs: it takes the tasks oldest first.
    const quint8 ta = first.add(FrCommand::StateCode);
    // The parameter 0x19 is register 25.
    const quint8 tb = second.add(FrCommand::ReadRegister, QByteArray("\x19", 1));
    const quint8 tc = first.add(FrCommand::Acknowledge);
    if (wokenOnce)
        wakeWorker();
    // Waits for the task queued last; by then the two older ones have to be finished as well.
    const TaskBufferClient::Result c = first.waitFor(tc);
    const TaskBufferClient::Result a = first.waitFor(ta);
    const TaskBufferClient::Result b = second.waitFor(tb);
    QVERIFY(a.received && b.received && c.received);
    QVERIFY(!a.error && !b.error && !c.error);
    QCOMPARE(processed.size(), 3);
    // The first task of either client counts as 1 and the second one of the first client as 2, so
    // 1, 1, 2 is the order of queueing.
    QCOMPARE(processed.at(0).at(0).value<quint8>(), quint8(1));
    QCOMPARE(processed.at(1).at(0).value<quint8>(), quint8(1));
    // The explicit length 7 is needed because the literal holds zero bytes, at which a plain
    // conversion would stop.
    QCOMPARE(processed.at(2).at(0).value<quint8>(), quint8(2));
    // Register 25 holds 4096, five BCD bytes behind "U" and the result.
    QCOMPARE(b.answer, QByteArray("U\0\0\0\0\x40\x96", 7));
}

void TestTaskWorker::queuedTaskRunsWithoutThePoll()
{
    holdPollsBack();
    QSignalSpy processed(m_worker.get(), &FSClientWorker::taskProcessed);
    TaskBufferClient client;
    const quint8 tid = client.add(FrCommand::StateCode);
    // Events are handled during this wait, so a poll due within it would run the task and fail the
    // next check.
    QTest::qWait(20);
    QVERIFY(processed.isEmpty());

    wakeWorker();
    const TaskBufferClient::Result result = client.waitFor(tid);
    QVERIFY(result.received && !result.error);
    QCOMPARE(processed.size(), 1);
}

void TestTaskWorker::wordAfterTheStopIsIgnored()
{
    TaskBufferClient client;
    const quint8 tid = client.add(FrCommand::StateCode);
    QVERIFY(m_worker->doStop());
    // Called directly and not through wakeWorker(), so the word arrives after doStop() for
    // certain.
    m_worker->taskQueued();
    // No answer is expected, so the whole timeout passes on a good run; hence the short 100 ms.
    QVERIFY(!client.waitFor(tid, 100).received);
}

void TestTaskWorker::modeChangesAnswered()
{
    TaskBufferClient client;
    // The mode is one byte, followed by the password in BCD.
    const TaskBufferClient::Result wrong
            = client.call(FrCommand::EnterMode, QByteArray(1, '\1') + qtkit::BCD::int2bcd(1111, 8));
    QVERIFY(wrong.error);
    // "U", the error 0x8C and a zero byte. The state checked next is still 0x00, so a refused
    // password changes no mode.
    QCOMPARE(wrong.answer, QByteArray("U\x8C\0", 3));
    QCOMPARE(EmulationFixture::state(), quint8(0x00));

    QCOMPARE(client.enterMode(1, DEFAULT_PASSWORD), 0);
    QCOMPARE(EmulationFixture::state(), quint8(0x10));
    // From mode 1 another mode is refused until the current one is left; the exit below brings the
    // state back to 0x00.
    QCOMPARE(client.enterMode(2, DEFAULT_PASSWORD), int(FrResult::ModeLocked));
    QCOMPARE(client.exitMode(), 0);
    QCOMPARE(EmulationFixture::state(), quint8(0x00));
}

void TestTaskWorker::leavingProgrammingModeRepublishes()
{
    QSignalSpy printerSettings(m_worker.get(), &FSClientWorker::checkPrinterSettings);
    QSignalSpy cashiers(m_worker.get(), &FSClientWorker::cashiersChanged);
    TaskBufferClient client;

    QCOMPARE(client.enterMode(4, DEFAULT_PASSWORD), 0);
    // Writing this cell marks the passwords as changed, which the exit from mode 4 then reports.
    QCOMPARE(client.call(FrCommand::WriteTableCell, cellWrite(3, 2, 1, qtkit::BCD::int2bcd(77, 8)))
                     .code(),
             0);
    QCOMPARE(client.exitMode(), 0);
    QCOMPARE(printerSettings.size(), 1);
    QCOMPARE(cashiers.size(), 1);
    // The worker has taken the flag back after the signal. That is why the second visit, which
    // writes nothing, raises the printer count to 2 and leaves the cashiers at 1.
    QVERIFY(!core::FrPasswords().isChanged());

    QCOMPARE(client.enterMode(4, DEFAULT_PASSWORD), 0);
    QCOMPARE(client.exitMode(), 0);
    QCOMPARE(printerSettings.size(), 2);
    QCOMPARE(cashiers.size(), 1);
}

void TestTaskWorker::leavingProgrammingModeWithEntryToSelectMode()
{
    QSignalSpy printerSettings(m_worker.get(), &FSClientWorker::checkPrinterSettings);
    TaskBufferClient client;
    QCOMPARE(client.enterMode(4, DEFAULT_PASSWORD), 0);
    // Entering the mode that is already active succeeds and does not count as leaving it, so
    // nothing is signalled yet.
    QCOMPARE(client.enterMode(4, 0), 0);
    QCOMPARE(printerSettings.size(), 0);
    // Entering mode 0 leaves mode 4 just as exitMode() does and needs no password.
    QCOMPARE(client.enterMode(0, 0), 0);
    QCOMPARE(printerSettings.size(), 1);
}

void TestTaskWorker::exitInSelectModeSignalsNothing()
{
    QSignalSpy printerSettings(m_worker.get(), &FSClientWorker::checkPrinterSettings);
    QSignalSpy cashiers(m_worker.get(), &FSClientWorker::cashiersChanged);
    TaskBufferClient client;
    // Leaving mode 2 is silent too. The second exit finds no mode to leave and is still answered
    // with 0.
    QCOMPARE(client.enterMode(2, DEFAULT_PASSWORD), 0);
    QCOMPARE(client.exitMode(), 0);
    QCOMPARE(client.exitMode(), 0);
    QVERIFY(printerSettings.isEmpty());
    QVERIFY(cashiers.isEmpty());
}

void TestTaskWorker::shiftTotalsAreOnlyAcknowledged()
{
    // The cash comes from the server's state; shift totals the register does not keep, and a
    // cash page must not show two zero sums as if they were real.
    EmulationFixture::setFullState({{QStringLiteral("cash"), 123456}});
    TaskBufferClient client;
    const TaskBufferClient::Result cash = client.call(FrCommand::CashInDrawer);
    QVERIFY(cash.received && !cash.error);
    // Behind 4d and the result 00 the sum 123456 stands in six BCD bytes, padded with zeros on the
    // left.
    QCOMPARE(cash.answer.toHex(), QByteArray("4d00000000123456"));
    const TaskBufferClient::Result totals = client.call(FrCommand::ShiftTotals);
    QVERIFY(totals.received && !totals.error);
    // Two bytes, "U" and the result, and no sums behind them.
    QCOMPARE(totals.answer.toHex(), QByteArray("5500"));
}

QTEST_GUILESS_MAIN(TestTaskWorker)
#include "tst_taskworker.moc"
