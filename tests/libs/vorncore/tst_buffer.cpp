/*
 * Drives the register's task buffer from both ends: requests enter through
 * FrClientSession::handleFrame, as a client would send them, and tasks are taken and handed back
 * through FrCmdBuffer, as a worker would. No test passes a session to a buffer, so the two must
 * meet in state they share, and a task left waiting would reach the next test. A finished task is
 * seen in two ways: in the answer to a result request and in the frames takeAsyncFrames hands out.
 * The first answer byte tells the task's state, so most checks follow how it changes from step to
 * step.
 */
#include "registerframes.h"

#include "vorncore/frclientsession.h"
#include "vorncore/frcmdbuffer.h"
#include "vorncore/frtaskstore.h"

#include "vornframe/frframedecoder.h"
#include "vornframe/frprotocol.h"
#include "vornframe/frtask.h"
#include "vornframe/frwire.h"

#include "qtkit/fixnumber.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace core;

namespace {

// The one answer frame of a request; its id must be the request's.
QByteArray ask(FrClientSession &session, quint8 frameId, const QByteArray &data)
{
    const QList<FrFrame> answers = session.handleFrame({frameId, data});
    // The text equals no expected answer, so the caller's comparison fails and first() is not
    // called on an empty list. A single frame with empty data is a valid answer and comes back as
    // empty bytes.
    if (answers.size() != 1 || answers.first().id != frameId)
        return QByteArray("no single answer");
    return answers.first().data;
}

// What the task worker does: takes the head task, lets run set its outcome, hands it back.
bool runHead(const std::function<void(FrCmd &)> &run, quint8 *tid = nullptr)
{
    // A buffer made on the spot is enough, because it reaches the same queue as the sessions.
    // False means that no task was waiting and that run was not called.
    FrCmdBuffer buffer;
    FrTask task;
    if (!buffer.getHeadTask(task))
        return false;
    if (tid)
        *tid = task.id();
    // run changes a copy, so the command has to be put back with setCmd before setResult hands the
    // task over.
    FrCmd cmd = task.cmd();
    cmd.setReady(true);
    run(cmd);
    task.setCmd(cmd);
    // The state follows the result that run left: 0 gives Done, anything else, such as
    // WrongPassword, gives Failed.
    task.setState(cmd.result() == 0 ? FrTaskState::Done : FrTaskState::Failed);
    buffer.setResult(task);
    return true;
}

void succeed(FrCmd &) { }

} // namespace

class BufferTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void addExecuteResultAcknowledge();
    void finishedTaskIsPushedOnceOnTheAsyncChannel();
    void errorIsAnsweredWithItsCode();
    void resentAddIsQueuedOnce();
    void taskIdTakenUpAgain();
    void refusedCommandIsFinishedAtOnce();
    void readyFlagDoesNotHoldTheAnswer();
    void clearDropsTheClientsTasks();
    void clientsDoNotMeet();
    void closedClientLosesOnlyItsOwnTasks();
    void malformedRequests_data();
    void malformedRequests();
    void fullBufferMakesRoomFromAnnouncedTasks();
    void randomFramesNeverBreakTheBuffer();
};

// Qt Test calls this after each test function and each data row, so a test has to run or clear
// what it queued, even where its own checks no longer need it.
void BufferTest::cleanup()
{
    // Nothing may be left waiting for the next test.
    QVERIFY(!runHead(succeed));
}

// Follows one task through its states: A1 while it waits, A2 once the worker has taken it, A3 when
// done, and B3 after the acknowledgement has removed it.
void BufferTest::addExecuteResultAcknowledge()
{
    FrClientSession session;
    QCOMPARE(ask(session, 2, addRequest(2, FrCommand::EnterMode, hex("0100000058"))), hex("A1"));
    QCOMPARE(ask(session, 3, taskRequest(FrTaskRequest::Result, 2)), hex("A1"));

    FrCmdBuffer buffer;
    FrTask task;
    QVERIFY(buffer.getHeadTask(task));
    QCOMPARE(task.id(), quint8(2));
    QCOMPARE(task.cmd().code(), FrCommand::EnterMode);
    // The parameters are packed decimal: the last byte 0x58 is read as the number 58, not as 88.
    QCOMPARE(task.cmd().data().value(QStringLiteral("password")).toUInt(), 58u);
    QCOMPARE(ask(session, 4, taskRequest(FrTaskRequest::Result, 2)), hex("A2"));
    // A running task is not handed out twice. The same variable is used again below, so the test
    // also relies on a failed call leaving the task in it unchanged.
    QVERIFY(!buffer.getHeadTask(task));

    FrCmd cmd = task.cmd();
    cmd.setReady(true);
    task.setCmd(cmd);
    task.setState(FrTaskState::Done);
    buffer.setResult(task);

    // State A3, then 55, then the result 00. The 55 is no command code: the answers to other
    // commands without data carry it too.
    QCOMPARE(ask(session, 5, taskRequest(FrTaskRequest::Result, 2)), hex("A35500"));
    QCOMPARE(ask(session, 6, taskRequest(FrTaskRequest::Acknowledge, 2)), hex("A3"));
    QCOMPARE(ask(session, 7, taskRequest(FrTaskRequest::Result, 2)), hex("B3"));
    QCOMPARE(ask(session, 8, taskRequest(FrTaskRequest::Acknowledge, 2)), hex("B3"));
}

void BufferTest::finishedTaskIsPushedOnceOnTheAsyncChannel()
{
    FrClientSession session;
    ask(session, 2, addRequest(9, FrCommand::CashInDrawer));
    QVERIFY(session.takeAsyncFrames().isEmpty());
    QVERIFY(runHead([](FrCmd &cmd) { cmd.setResultData(qtkit::FixNumber(100, 123456).toMap()); }));

    const QList<FrFrame> frames = session.takeAsyncFrames();
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first().id, FrWire::AsyncFrameId);
    // The 123456 given to FixNumber ends the frame as the packed digits 12 34 56. A pushed frame
    // carries the task id, here 09, after its state byte; the answer to a result request leaves it
    // out, since the client has just named the task.
    QCOMPARE(frames.first().data.toHex(), hex("A6094D00000000123456").toHex());
    QVERIFY(session.takeAsyncFrames().isEmpty());
    // Still there for a result request until it is acknowledged.
    QCOMPARE(ask(session, 3, taskRequest(FrTaskRequest::Result, 9)), hex("A34D00000000123456"));
}

void BufferTest::errorIsAnsweredWithItsCode()
{
    FrClientSession session;
    ask(session, 2, addRequest(3, FrCommand::EnterMode, hex("0100001234")));
    QVERIFY(runHead([](FrCmd &cmd) { cmd.setResult(FrResult::WrongPassword); }));
    // A failed task is pushed with A7 where a successful one has A6, and a result request gets A4
    // in place of A3. The error code 8C follows the 55 in both.
    QCOMPARE(session.takeAsyncFrames(), (QList<FrFrame> {{0xF0, hex("A703558C00")}}));
    QCOMPARE(ask(session, 3, taskRequest(FrTaskRequest::Result, 3)), hex("A4558C00"));
}

void BufferTest::resentAddIsQueuedOnce()
{
    FrClientSession session;
    const QByteArray frame = addRequest(4, FrCommand::DeviceState);
    QCOMPARE(ask(session, 2, frame), hex("A1"));
    // Frame id and data are both the same as before, as when a client repeats a request whose
    // answer got lost. The repeat is answered with the task's present state, A1 here and A3 after
    // the run, and queues nothing.
    QCOMPARE(ask(session, 2, frame), hex("A1"));
    QVERIFY(runHead(succeed));
    QVERIFY(!runHead(succeed));
    QCOMPARE(ask(session, 2, frame), hex("A3"));
    QCOMPARE(session.takeAsyncFrames().size(), 1);
}

void BufferTest::taskIdTakenUpAgain()
{
    FrClientSession session;
    QCOMPARE(ask(session, 2, addRequest(5, FrCommand::ExitMode)), hex("A1"));
    // Another command under a task id that is still waiting.
    QCOMPARE(ask(session, 3, addRequest(5, FrCommand::DeviceState)), hex("B2"));
    QVERIFY(runHead(succeed));
    // Once the old task is finished the id may carry a new one, even unacknowledged.
    QCOMPARE(ask(session, 4, addRequest(5, FrCommand::DeviceState)), hex("A1"));
    // The second run notes the command code to show that id 5 now carries the new command and not
    // the finished ExitMode.
    quint8 code = 0;
    QVERIFY(runHead([&code](FrCmd &cmd) { code = cmd.code(); }));
    QCOMPARE(code, FrCommand::DeviceState);
}

void BufferTest::refusedCommandIsFinishedAtOnce()
{
    FrClientSession session;
    // One parameter byte is too short for EnterMode, which gets five elsewhere. The add is
    // answered with A4 straight away and nothing reaches the worker, yet the failure is still
    // pushed and kept for a result request like that of a task that ran.
    QCOMPARE(ask(session, 2, addRequest(6, FrCommand::EnterMode, hex("01"))), hex("A4"));
    QCOMPARE(ask(session, 3, addRequest(7, 0x01)), hex("A4"));
    QVERIFY(!runHead(succeed));
    QCOMPARE(session.takeAsyncFrames(),
             (QList<FrFrame> {{0xF0, hex("A706551400")}, {0xF0, hex("A707557A00")}}));
    QCOMPARE(ask(session, 4, taskRequest(FrTaskRequest::Result, 6)), hex("A4551400"));
}

void BufferTest::readyFlagDoesNotHoldTheAnswer()
{
    // Setting the time zone leaves the command not marked ready; the client is answered all the
    // same.
    FrClientSession session;
    ask(session, 2, addRequest(8, FrCommand::SetTimeZone, hex("0003")));
    // The worker's steps are written out here because runHead would mark the command ready and the
    // task Done. The result 0 alone has to lead to the A6 frame.
    FrCmdBuffer buffer;
    FrTask task;
    QVERIFY(buffer.getHeadTask(task));
    FrCmd cmd = task.cmd();
    cmd.setResult(0);
    task.setCmd(cmd);
    task.setState(FrTaskState::InProgress); // left as it was
    buffer.setResult(task);
    QCOMPARE(session.takeAsyncFrames(), (QList<FrFrame> {{0xF0, hex("A6085500")}}));
}

void BufferTest::clearDropsTheClientsTasks()
{
    FrClientSession session;
    ask(session, 2, addRequest(10, FrCommand::ExitMode));
    ask(session, 3, addRequest(11, FrCommand::DeviceState));
    FrCmdBuffer buffer;
    FrTask running;
    QVERIFY(buffer.getHeadTask(running));

    QCOMPARE(ask(session, 4, hex("C4")), hex("A5"));
    QVERIFY(!runHead(succeed));
    QCOMPARE(ask(session, 5, taskRequest(FrTaskRequest::Result, 11)), hex("B3"));

    // The task that was running when the buffer was cleared finishes into nothing,
    // even when the client has queued a new task under the same id meanwhile.
    QCOMPARE(ask(session, 6, addRequest(10, FrCommand::StateCode)), hex("A1"));
    running.setState(FrTaskState::Done);
    // The late result must not be matched by the task id alone: the new StateCode task also has id
    // 10 and would then be reported as finished, with A3 in place of the A1 expected below.
    buffer.setResult(running);
    QVERIFY(session.takeAsyncFrames().isEmpty());
    QCOMPARE(ask(session, 7, taskRequest(FrTaskRequest::Result, 10)), hex("A1"));
    QVERIFY(runHead(succeed));
}

void BufferTest::clientsDoNotMeet()
{
    FrClientSession first;
    FrClientSession second;
    ask(first, 2, addRequest(2, FrCommand::CashInDrawer));
    ask(second, 2, addRequest(2, FrCommand::ExitMode));

    // Tasks are executed in the order they arrived, whoever sent them.
    QList<quint8> codes;
    QVERIFY(runHead([&codes](FrCmd &cmd) { codes << cmd.code(); }));
    QVERIFY(runHead([&codes](FrCmd &cmd) {
        codes << cmd.code();
        cmd.setResult(FrResult::NotInThisMode);
    }));
    QCOMPARE(codes, (QList<quint8> {FrCommand::CashInDrawer, FrCommand::ExitMode}));

    QCOMPARE(first.takeAsyncFrames().first().data.left(2), hex("A602"));
    QCOMPARE(second.takeAsyncFrames().first().data, hex("A70255"
                                                        "6600"));
    // An acknowledgement is answered with the state the task ended in, so a failed one gives A4
    // where a successful one gives A3.
    QCOMPARE(ask(second, 3, taskRequest(FrTaskRequest::Acknowledge, 2)), hex("A4"));
    QCOMPARE(ask(first, 3, taskRequest(FrTaskRequest::Result, 2)).left(1), hex("A3"));
}

void BufferTest::closedClientLosesOnlyItsOwnTasks()
{
    FrClientSession staying;
    ask(staying, 2, addRequest(12, FrCommand::DeviceState));
    {
        // The inner block ends this session while its tasks still wait. Both clients use id 12, so
        // dropping tasks by id alone would also take the one of the client that stays.
        FrClientSession leaving;
        ask(leaving, 2, addRequest(12, FrCommand::ExitMode));
        ask(leaving, 3, addRequest(13, FrCommand::ExitMode));
    }
    QList<quint8> codes;
    while (runHead([&codes](FrCmd &cmd) { codes << cmd.code(); })) { }
    QCOMPARE(codes, QList<quint8> {FrCommand::DeviceState});
    QCOMPARE(staying.takeAsyncFrames().size(), 1);
}

void BufferTest::malformedRequests_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("add cut short") << hex("C1020200") << hex("B4");
    QTest::newRow("task id above DF") << addRequest(0xE0, FrCommand::DeviceState) << hex("B4");
    QTest::newRow("unknown flag") << hex("C1080200003F") << hex("B4");
    QTest::newRow("acknowledge without id") << hex("C2") << hex("B4");
    QTest::newRow("result request too long") << hex("C30203") << hex("B4");
    QTest::newRow("acknowledge and add") << hex("C50202") << hex("B4");
    // The empty answer expected here still means one frame with the request's id; had none come,
    // ask would return its error text.
    QTest::newRow("a command outside the buffer") << hex("3F") << QByteArray();
}

void BufferTest::malformedRequests()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, answer);

    FrClientSession session;
    QCOMPARE(ask(session, 9, data), answer);
    // A frame without data gets no answer at all, so handleFrame is called directly, as ask
    // insists on exactly one.
    QVERIFY(session.handleFrame({9, QByteArray()}).isEmpty());
    QVERIFY(!runHead(succeed));
}

void BufferTest::fullBufferMakesRoomFromAnnouncedTasks()
{
    FrClientSession session;
    for (int tid = 1; tid <= FrTaskStore::MaxTasksPerClient; ++tid)
        QCOMPARE(ask(session, 2, addRequest(quint8(tid), FrCommand::ExitMode)), hex("A1"));
    // Id 100 has to be new to the buffer, which holds as long as MaxTasksPerClient is below 100.
    QCOMPARE(ask(session, 2, addRequest(100, FrCommand::ExitMode)), hex("B1"));

    // A client that never acknowledges still goes on once its results have been sent.
    QVERIFY(runHead(succeed));
    // Task 1 is finished but its result has not been fetched yet, so it keeps its place and the
    // add is still refused.
    QCOMPARE(ask(session, 2, addRequest(100, FrCommand::ExitMode)), hex("B1"));
    QCOMPARE(session.takeAsyncFrames().size(), 1);
    // This has to come before the add that logs the warning; Qt Test also fails the test if the
    // warning does not appear.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("full: unacknowledged task")));
    QCOMPARE(ask(session, 2, addRequest(100, FrCommand::ExitMode)), hex("A1"));
    // The place came from task 1, the only one finished and announced, so its result can no longer
    // be asked for.
    QCOMPARE(ask(session, 3, taskRequest(FrTaskRequest::Result, 1)), hex("B3"));
    while (runHead(succeed)) { }
}

void BufferTest::randomFramesNeverBreakTheBuffer()
{
    // The fixed seed gives the same frames on each run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    // Silences the messages that the random frames may cause. No check stands between here and the
    // restoring below, since a failing one would return early and leave this handler installed.
    const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    FrClientSession session;
    FrFrameDecoder decoder;
    for (int round = 0; round < 4000; ++round) {
        QByteArray data(int(random.bounded(0, 120)), '\0');
        for (char &b : data)
            b = char(random.bounded(256));
        switch (random.bounded(4)) {
        case 0: // an add request of any command with random parameters
            data = addRequest(quint8(random.bounded(0x100)), quint8(random.bounded(0x100)),
                              data.left(int(random.bounded(110))));
            break;
        case 1: // a buffer request with random rest
            data[0] = char(FrTaskRequest::Add + random.bounded(5));
            break;
        default:
            break;
        }
        session.handleFrame({quint8(random.bounded(0x100)), data});
        // The same bytes as a broken stream on the wire.
        decoder.feed(data);
        // Tasks run more rarely than frames come, so the buffer can fill up. The lowest bit of the
        // command code becomes the result: even codes succeed with 0, odd ones fail with 1.
        if (round % 7 == 0)
            runHead([](FrCmd &cmd) { cmd.setResult(quint8(cmd.code() & 1)); });
        if (round % 11 == 0)
            session.takeAsyncFrames();
    }
    qInstallMessageHandler(previous);
    // Empties the queue and discards the pushed results, so that the last comparison sees the
    // frame of the final task alone. The C4 request then drops what the client still holds, which
    // frees id 2.
    while (runHead(succeed)) { }
    session.takeAsyncFrames();

    // The buffer still serves a well-formed exchange.
    ask(session, 2, hex("C4"));
    QCOMPARE(ask(session, 2, addRequest(2, FrCommand::ExitMode)), hex("A1"));
    QVERIFY(runHead(succeed));
    QCOMPARE(session.takeAsyncFrames(), (QList<FrFrame> {{0xF0, hex("A6025500")}}));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(BufferTest)
#include "tst_buffer.moc"
