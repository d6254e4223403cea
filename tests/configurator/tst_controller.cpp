#include "sampleanswers.h"

#include "protocol/frcommandscontroller.h"
#include "protocol/frhostworker.h"
#include "protocol/protocoltimings.h"

#include "vornframe/frprotocol.h"

#include <QMutex>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

struct Frame
{
    quint8 id;
    QByteArray data;
};

// Stands in for the TCP link in its own thread. As a register it answers every add,
// acknowledge and clear request at once and answers each result request with the result
// "U", 0, task id; otherwise it only records.
class FakeHost : public FrHostWorker
{
    Q_OBJECT
public:
    explicit FakeHost(bool actAsRegister)
        : m_register(actAsRegister)
    { }

    QList<Frame> frames() const
    {
        QMutexLocker lock(&m_mutex);
        return m_frames;
    }

    // Delivers a frame from the register, from the worker's thread.
    void reply(quint8 id, const QByteArray &data)
    {
        QMetaObject::invokeMethod(
                this, [this, id, data] { deliverAnswer(id, data); }, Qt::QueuedConnection);
    }
    void reportLink(bool up)
    {
        QMetaObject::invokeMethod(
                this, [this, up] { Q_EMIT connectState(up); }, Qt::QueuedConnection);
    }
    void reportFailure(LinkFailure::Kind kind)
    {
        QMetaObject::invokeMethod(
                this, [this, kind] { Q_EMIT linkFailed(LinkFailure(kind, place())); },
                Qt::QueuedConnection);
    }
    QString place() const override { return QStringLiteral("fake:1"); }
    // Keeps the link's thread busy until letGo is released, as a link held up on its line
    // is; then, still in that handler, it does late to itself and releases done.
    void stall(QSemaphore &letGo, QSemaphore &done, std::function<void(FakeHost &)> late)
    {
        QMetaObject::invokeMethod(
                this,
                [this, &letGo, &done, late] {
                    letGo.acquire();
                    late(*this);
                    done.release();
                },
                Qt::QueuedConnection);
    }
    using FrHostWorker::deliverAnswer;

public Q_SLOTS:
    void sendCommand(quint8 id, QByteArray data) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_frames.append({id, data});
        }
        if (!m_register || data.isEmpty())
            return;
        if (quint8(data.at(0)) == FrTaskRequest::Result)
            deliverAnswer(id, hex("a355") + char(0) + data.at(1));
        else
            deliverAnswer(id, hex("00"));
    }

private:
    const bool m_register;
    mutable QMutex m_mutex;
    QList<Frame> m_frames;
};

class TestableController : public FrCommandsController
{
public:
    bool actAsRegister = false;
    QList<QPointer<FakeHost>> hosts;

    FakeHost *host() const { return hosts.isEmpty() ? nullptr : hosts.last().data(); }

protected:
    FrHostWorker *createHostWorker() override
    {
        auto *host = new FakeHost(actAsRegister);
        hosts.append(host);
        return host;
    }
};

// Every frame the controller sends, in order.
class SentFrames
{
public:
    explicit SentFrames(FrCommandsController *controller)
        : m_spy(controller, &FrCommandsController::needSendCommand)
    { }
    int count() const { return m_spy.count(); }
    Frame at(int i) const
    {
        return {m_spy.at(i).at(0).value<quint8>(), m_spy.at(i).at(1).toByteArray()};
    }
    QByteArray dataAt(int i) const { return at(i).data.toHex(); }
    int countOf(const QByteArray &data) const
    {
        int n = 0;
        for (int i = 0; i < count(); ++i)
            n += at(i).data == data;
        return n;
    }

private:
    QSignalSpy m_spy;
};

// The names of the controller's result signals, in the order they came.
class SignalLog : public QObject
{
public:
    explicit SignalLog(FrCommandsController *controller)
    {
        connect(controller, &FrCommandsController::assyncAnswer, this,
                [this](quint8 tid, const QByteArray &ba) {
                    entries << QStringLiteral("answer %1 %2")
                                       .arg(tid)
                                       .arg(QString::fromLatin1(ba.toHex()));
                });
        connect(controller, &FrCommandsController::assyncError, this,
                [this](quint8 tid, const QByteArray &ba) {
                    entries << QStringLiteral("error %1 %2")
                                       .arg(tid)
                                       .arg(QString::fromLatin1(ba.toHex()));
                });
        connect(controller, &FrCommandsController::frStateReceivedGlobal, this,
                [this](const FrStateCommandAnswer &state) {
                    entries << QStringLiteral("global %1").arg(state.state().modeByte());
                });
        connect(controller, &FrCommandsController::frStateReceived, this,
                [this](const FrStateCommandAnswer &state) {
                    entries << QStringLiteral("state %1").arg(state.state().modeByte());
                });
        connect(controller, &FrCommandsController::connectionPasswordError, this,
                [this] { entries << QStringLiteral("password"); });
        connect(controller, &FrCommandsController::clearBufferComplete, this,
                [this] { entries << QStringLiteral("cleared"); });
    }
    QStringList entries;
};

// The failures a controller reports: "<kind> <place> lost <task ids>".
class FailureLog : public QObject
{
public:
    explicit FailureLog(FrCommandsController *controller)
    {
        connect(controller, &FrCommandsController::linkFailed, this,
                [this](const LinkFailure &failure, const QList<quint8> &lostTasks) {
                    QStringList tids;
                    for (quint8 tid : lostTasks)
                        tids << QString::number(tid);
                    entries << QStringLiteral("%1 %2 lost %3")
                                       .arg(failure.kind())
                                       .arg(failure.place(), tids.join(QLatin1Char(',')));
                });
    }
    static QString entry(LinkFailure::Kind kind, const QString &lost)
    {
        return QStringLiteral("%1 fake:1 lost %2").arg(kind).arg(lost);
    }
    QStringList entries;
};

// A started controller on a fake link, with what it sends and signals.
struct Rig
{
    explicit Rig(int addAnswerTimeoutMs = 60000, int resultRequestIntervalMs = 60000,
                 bool actAsRegister = false, int noAnswerMs = ProtocolTimings().noAnswerMs)
    {
        controller.actAsRegister = actAsRegister;
        ProtocolTimings timings;
        timings.addAnswerTimeoutMs = addAnswerTimeoutMs;
        timings.resultRequestIntervalMs = resultRequestIntervalMs;
        timings.noAnswerMs = noAnswerMs;
        ProtocolTimings::setCurrent(timings);
        controller.start();
    }

    TestableController controller;
    SentFrames sent {&controller};
    SignalLog log {&controller};
};

} // namespace

class TestController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void idsRunFromTwoTo222ThenOne();
    void oneCommandAtATime();
    void unansweredAddIsResentUnchanged();
    void resultRequested_data();
    void resultRequested();
    void stateResults_data();
    void stateResults();
    void taskIdComingRoundAgain_data();
    void taskIdComingRoundAgain();
    void wrongPassword();
    void resultForAnotherTaskIsDropped();
    void clearAndForceStop();
    void unansweredClearIsForgottenWhenItsFrameIdComesRound();
    void linkStateIsRelayed();
    void stopAndRestartKeepQueueAndIds();
    void givenUpLinkDoesNotTouchTheNextOne_data();
    void givenUpLinkDoesNotTouchTheNextOne();
    void receiverRunningTheEventLoop();
    void silentRegisterIsGivenUp_data();
    void silentRegisterIsGivenUp();
    void answersKeepTheLinkUp();
    void resultReadForLongKeepsTheLink();
    void clearOfAStoppedLinkIsNotAwaited();
    void failedLinkDropsTheQueue();
};

void TestController::idsRunFromTwoTo222ThenOne()
{
    FrCommandsController controller;
    SentFrames sent(&controller);
    QList<int> tids;
    for (int i = 0; i < 222; ++i)
        tids << controller.sendGetFrMoneyCommand().tid();
    QCOMPARE(tids.first(), 2);
    QCOMPARE(tids.at(220), 222);
    QCOMPARE(tids.last(), 1);
    // Only the head went out, with the first frame id; every queued command took one.
    QCOMPARE(sent.count(), 1);
    QCOMPARE(int(sent.at(0).id), 2);
    QCOMPARE(int(controller.sendReq(2)), 2);
}

void TestController::oneCommandAtATime()
{
    Rig rig;
    auto &[controller, sent, log] = rig;

    QCOMPARE(int(controller.sendModeExitCommand()), 2);
    QCOMPARE(int(controller.sendCheckCancelCommand()), 3);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.dataAt(0), QByteArray("c10202000048"));

    controller.host()->reply(2, hex("00"));
    controller.host()->reply(0xF0, hex("a6025500"));
    QTRY_COMPARE(sent.count(), 3);
    QCOMPARE(log.entries, QStringList {QStringLiteral("answer 2 5500")});
    QCOMPARE(int(sent.at(1).id), 4);
    QCOMPARE(sent.dataAt(1), QByteArray("c202"));
    // The second command keeps the frame id it took when it was queued.
    QCOMPARE(int(sent.at(2).id), 3);
    QCOMPARE(sent.dataAt(2), QByteArray("c10203000059"));
    // The frames reach the worker's thread.
    QTRY_COMPARE(controller.host()->frames().size(), 3);
}

void TestController::unansweredAddIsResentUnchanged()
{
    Rig rig(30, 60000);
    auto &[controller, sent, log] = rig;
    controller.sendGetFrMoneyCommand();
    QTRY_VERIFY(sent.count() >= 4);
    for (int i = 1; i < sent.count(); ++i) {
        QCOMPARE(int(sent.at(i).id), 2);
        QCOMPARE(sent.dataAt(i), QByteArray("c1020200004d"));
    }
}

void TestController::resultRequested_data()
{
    QTest::addColumn<QByteArray>("finalState");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("result") << hex("a35500") << QStringList {QStringLiteral("answer 2 5500")};
    QTest::newRow("result without bytes") << hex("a3") << QStringList {QStringLiteral("answer 2 ")};
    // A wrong password fetched this way is an ordinary error.
    QTest::newRow("error state") << hex("a4558c00")
                                 << QStringList {QStringLiteral("error 2 558c00")};
}

void TestController::resultRequested()
{
    QFETCH(QByteArray, finalState);
    QFETCH(QStringList, expected);

    // Long enough for each reply to come back before the next request goes out: an
    // answer to an older request is not read.
    Rig rig(60000, 300);
    auto &[controller, sent, log] = rig;

    controller.sendGetFrMoneyCommand();
    controller.sendModeExitCommand();
    controller.host()->reply(2, hex("00"));
    QTRY_COMPARE(sent.count(), 2);
    QCOMPARE(int(sent.at(1).id), 4);
    QCOMPARE(sent.dataAt(1), QByteArray("c302"));

    // Still pending, then in progress: the requests go on, each on a new frame id.
    controller.host()->reply(4, hex("a1"));
    QTRY_COMPARE(sent.count(), 3);
    QCOMPARE(int(sent.at(2).id), 5);
    QCOMPARE(sent.dataAt(2), QByteArray("c302"));
    controller.host()->reply(5, hex("a2"));
    QTRY_COMPARE(sent.count(), 4);
    QCOMPARE(int(sent.at(3).id), 6);
    QVERIFY(log.entries.isEmpty());

    controller.host()->reply(6, finalState);
    QTRY_COMPARE(log.entries, expected);
    QTRY_COMPARE(sent.count(), 6);
    QCOMPARE(sent.dataAt(4), QByteArray("c202"));
    QCOMPARE(sent.dataAt(5), QByteArray("c10203000048"));
}

void TestController::stateResults_data()
{
    QTest::addColumn<bool>("autoAnswer");
    QTest::addColumn<bool>("asynchronous");
    QTest::addColumn<QStringList>("expected");
    const QString answer = QStringLiteral("answer 2 ") + QString::fromLatin1(StateAnswer.toHex());
    QTest::newRow("auto answer, pushed")
            << true << true
            << QStringList {QStringLiteral("global 33"), QStringLiteral("state 33")};
    QTest::newRow("pushed") << false << true << QStringList {QStringLiteral("global 33"), answer};
    QTest::newRow("auto answer, fetched") << true << false << QStringList {answer};
}

void TestController::stateResults()
{
    QFETCH(bool, autoAnswer);
    QFETCH(bool, asynchronous);
    QFETCH(QStringList, expected);

    Rig rig(60000, 300);
    auto &[controller, sent, log] = rig;

    QCOMPARE(int(controller.sendGetFrStateCommand(autoAnswer)), 2);
    controller.host()->reply(2, hex("00"));
    if (asynchronous) {
        controller.host()->reply(0xF0, hex("a602") + StateAnswer);
    } else {
        QTRY_COMPARE(sent.count(), 2);
        controller.host()->reply(sent.at(1).id, hex("a3") + StateAnswer);
    }
    QTRY_COMPARE(log.entries, expected);
    QTRY_COMPARE(sent.countOf(hex("c202")), 1);
}

void TestController::taskIdComingRoundAgain_data()
{
    QTest::addColumn<bool>("fetched");
    QTest::newRow("state request dropped by a clear") << false;
    QTest::newRow("state result fetched by request") << true;
}

void TestController::taskIdComingRoundAgain()
{
    QFETCH(bool, fetched);

    Rig rig(60000, 300);
    auto &[controller, sent, log] = rig;

    QCOMPARE(int(controller.sendGetFrStateCommand(true)), 2);
    if (fetched) {
        controller.host()->reply(2, hex("00"));
        QTRY_COMPARE(sent.count(), 2);
        controller.host()->reply(sent.at(1).id, hex("a3") + StateAnswer);
        QTRY_COMPARE(log.entries.size(), 1);
        log.entries.clear();
    }
    controller.sendClearBufferCommand();
    // 222 task ids later the id of that state request comes round again for another
    // command, whose result belongs to the page that sent it.
    for (int i = 0; i < 221; ++i)
        controller.sendGetFrMoneyCommand();
    controller.sendClearBufferCommand();
    QCOMPARE(int(controller.sendModeExitCommand()), 2);
    const Frame add = sent.at(sent.count() - 1);
    QCOMPARE(add.data.toHex(), QByteArray("c10202000048"));
    controller.host()->reply(add.id, hex("00"));
    controller.host()->reply(0xF0, hex("a6025500"));
    QTRY_COMPARE(log.entries, QStringList {QStringLiteral("answer 2 5500")});
}

void TestController::wrongPassword()
{
    Rig rig;
    auto &[controller, sent, log] = rig;

    controller.sendSetModeCommand(1);
    controller.sendGetFrStateCommand(false);
    controller.host()->reply(2, hex("00"));
    controller.host()->reply(0xF0, hex("a702558c00"));
    QTRY_COMPARE(log.entries,
                 (QStringList {QStringLiteral("error 2 558c00"), QStringLiteral("password")}));
    // The queue is emptied and the buffer cleared; nothing is acknowledged and the state
    // request behind never goes out.
    QTRY_COMPARE(sent.count(), 2);
    QCOMPARE(sent.dataAt(1), QByteArray("c4"));
    QTest::qWait(50);
    QCOMPARE(sent.count(), 2);
}

void TestController::resultForAnotherTaskIsDropped()
{
    Rig rig;
    auto &[controller, sent, log] = rig;

    controller.sendGetFrMoneyCommand();
    controller.host()->reply(0xF0, hex("a6055500"));
    controller.host()->reply(0xF0, hex("a705558c00"));
    controller.host()->reply(0xF0, hex("a6025500"));
    QTRY_COMPARE(log.entries, QStringList {QStringLiteral("answer 2 5500")});
    QCOMPARE(sent.countOf(hex("c205")), 0);
}

void TestController::clearAndForceStop()
{
    Rig rig;
    auto &[controller, sent, log] = rig;
    QSignalSpy forceStop(&controller, &FrCommandsController::needForceStopAll);

    controller.sendGetFrMoneyCommand();
    controller.sendClearBufferCommand();
    QCOMPARE(sent.count(), 2);
    QCOMPARE(sent.dataAt(1), QByteArray("c4"));
    controller.host()->reply(sent.at(1).id, hex("1234"));
    QTRY_COMPARE(log.entries, QStringList {QStringLiteral("cleared")});

    controller.forceStopAll();
    QCOMPARE(forceStop.count(), 1);
    QCOMPARE(sent.count(), 4);
    QCOMPARE(sent.dataAt(2), QByteArray("c4"));
    QCOMPARE(sent.dataAt(3), QByteArray("c4"));
    controller.host()->reply(sent.at(2).id, QByteArray());
    controller.host()->reply(sent.at(3).id, QByteArray());
    QTRY_COMPARE(log.entries, (QStringList {QStringLiteral("cleared"), QStringLiteral("cleared")}));
    QTest::qWait(30);
    QCOMPARE(log.entries.size(), 2);
}

void TestController::unansweredClearIsForgottenWhenItsFrameIdComesRound()
{
    Rig rig;
    auto &[controller, sent, log] = rig;

    controller.sendClearBufferCommand();
    const quint8 clearId = sent.at(0).id;
    // The link lost the clear; 222 frames later its frame id is another frame's.
    for (int i = 0; i < 222; ++i)
        controller.sendReq(7);
    QCOMPARE(sent.at(sent.count() - 1).id, clearId);
    controller.host()->reply(clearId, hex("a35500"));
    QTest::qWait(50);
    QVERIFY(!log.entries.contains(QStringLiteral("cleared")));
}

void TestController::linkStateIsRelayed()
{
    Rig rig;
    auto &[controller, sent, log] = rig;
    QSignalSpy state(&controller, &FrCommandsController::connectState);
    QVERIFY(!controller.isConnected());
    controller.host()->reportLink(true);
    QTRY_VERIFY(controller.isConnected());
    controller.host()->reportLink(false);
    QTRY_COMPARE(state.count(), 2);
    QVERIFY(!controller.isConnected());
}

void TestController::stopAndRestartKeepQueueAndIds()
{
    Rig rig(30, 60000);
    auto &[controller, sent, log] = rig;
    controller.sendGetFrMoneyCommand();
    controller.stop();
    QVERIFY(controller.hosts.first().isNull());

    controller.start();
    QCOMPARE(controller.hosts.size(), 2);
    // The queued command is resent to the new link, and ids go on where they were.
    QTRY_VERIFY(!controller.host()->frames().isEmpty());
    QCOMPARE(controller.host()->frames().first().data.toHex(), QByteArray("c1020200004d"));
    QCOMPARE(int(controller.sendModeExitCommand()), 3);
}

void TestController::givenUpLinkDoesNotTouchTheNextOne_data()
{
    QTest::addColumn<QString>("late");
    QTest::newRow("reports itself down") << QStringLiteral("down");
    QTest::newRow("hands over the answer the next link awaits") << QStringLiteral("frame");
    QTest::newRow("reports an overload") << QStringLiteral("overload");
}

// A link whose thread does not stop in time is given up; whatever it does once its thread
// gets free reaches neither the controller nor the link that came after it.
void TestController::givenUpLinkDoesNotTouchTheNextOne()
{
    QFETCH(QString, late);
    ProtocolTimings timings;
    timings.addAnswerTimeoutMs = 60000;
    timings.resultRequestIntervalMs = 60000;
    // The stop of the stalled link cannot end: it is given up after a short wait.
    timings.linkStopWaitMs = 100;
    ProtocolTimings::setCurrent(timings);
    TestableController controller;
    SentFrames sent(&controller);
    SignalLog log(&controller);
    QSignalSpy links(&controller, &FrCommandsController::connectState);
    FailureLog failures(&controller);

    QVERIFY(controller.start());
    FakeHost *given = controller.host();
    given->reportLink(true);
    QTRY_VERIFY(controller.isConnected());
    QSemaphore letGo;
    QSemaphore done;
    quint8 awaited = 0;
    given->stall(letGo, done, [&late, &awaited](FakeHost &link) {
        if (late == QLatin1String("down"))
            Q_EMIT link.connectState(false);
        else if (late == QLatin1String("frame"))
            link.deliverAnswer(awaited, hex("00"));
        else
            Q_EMIT link.overloaded();
    });
    controller.stop();
    QVERIFY(!controller.isConnected());

    QVERIFY(controller.start());
    FakeHost *next = controller.host();
    QVERIFY(next != given);
    next->reportLink(true);
    QTRY_VERIFY(controller.isConnected());
    // The next link waits for the answer to its clear.
    controller.sendClearBufferCommand();
    awaited = sent.at(sent.count() - 1).id;
    const int linkReports = links.count();

    letGo.release();
    QVERIFY(done.tryAcquire(1, 10000));
    // Whatever the given-up link posted is delivered by now.
    QCoreApplication::sendPostedEvents();
    QVERIFY(controller.isConnected());
    QCOMPARE(links.count(), linkReports);
    QVERIFY(log.entries.isEmpty());
    QCOMPARE(failures.entries, QStringList());
    QVERIFY(controller.waitForLeftThreads(10000));
}

void TestController::receiverRunningTheEventLoop()
{
    Rig rig(1000, 20, true);
    auto &[controller, sent, log] = rig;

    // A page that shows a modal box for the first result keeps the event loop running
    // inside the signal for several request intervals.
    const quint8 first = controller.sendGetFrMoneyCommand().tid();
    const quint8 second = controller.sendGetFrCycleMoneyCommand().tid();
    connect(&controller, &FrCommandsController::assyncAnswer, this, [first](quint8 tid) {
        if (tid == first) {
            QEventLoop box;
            QTimer::singleShot(200, &box, &QEventLoop::quit);
            box.exec();
        }
    });

    QTRY_COMPARE(log.entries, (QStringList {QStringLiteral("answer %1 5500%2")
                                                    .arg(first)
                                                    .arg(first, 2, 16, QLatin1Char('0')),
                                            QStringLiteral("answer %1 5500%2")
                                                    .arg(second)
                                                    .arg(second, 2, 16, QLatin1Char('0'))}));
    QTRY_COMPARE(sent.countOf(QByteArray(1, char(FrTaskRequest::Acknowledge)) + char(second)), 1);
    QCOMPARE(sent.countOf(QByteArray(1, char(FrTaskRequest::Acknowledge)) + char(first)), 1);
    QTest::qWait(60);
    QCOMPARE(log.entries.size(), 2);
}

void TestController::silentRegisterIsGivenUp_data()
{
    QTest::addColumn<QString>("unanswered");
    QTest::newRow("a clear") << QStringLiteral("clear");
    QTest::newRow("a command") << QStringLiteral("command");
    QTest::newRow("a command taken, its result never comes") << QStringLiteral("taken");
    // The clear that drops a command does not count as an answer to it.
    QTest::newRow("a command, then a clear") << QStringLiteral("cleared");
}

// The link is given up with the program's bound for an answer, which the test shortens to
// sit it out: the controller stops and names the tasks that get no result.
void TestController::silentRegisterIsGivenUp()
{
    QFETCH(QString, unanswered);
    Rig rig(60000, 60000, false, 300);
    auto &[controller, sent, log] = rig;
    FailureLog failures(&controller);
    controller.host()->reportLink(true);
    QTRY_VERIFY(controller.isConnected());
    QSignalSpy links(&controller, &FrCommandsController::connectState);

    QString lost;
    if (unanswered == QLatin1String("clear")) {
        controller.sendClearBufferCommand();
    } else {
        const quint8 first = controller.sendGetFrMoneyCommand().tid();
        const quint8 second = controller.sendModeExitCommand();
        lost = QStringLiteral("%1,%2").arg(first).arg(second);
        if (unanswered == QLatin1String("taken"))
            controller.host()->reply(sent.at(0).id, hex("00"));
        if (unanswered == QLatin1String("cleared")) {
            controller.sendClearBufferCommand();
            lost.clear();
        }
    }
    QTRY_COMPARE(failures.entries, QStringList {FailureLog::entry(LinkFailure::NoAnswer, lost)});
    QVERIFY(!controller.isStarted());
    QVERIFY(!controller.isConnected());
    QCOMPARE(links.count(), 1);
    QCOMPARE(controller.lastFailure().kind(), LinkFailure::NoAnswer);
    QCOMPARE(controller.lastFailure().place(), QStringLiteral("fake:1"));
    QVERIFY(log.entries.isEmpty());

    // Nothing of it goes to the next link.
    controller.start();
    QCOMPARE(controller.lastFailure().kind(), LinkFailure::None);
    QTest::qWait(100);
    QVERIFY(controller.host()->frames().isEmpty());
}

// The bound runs from the last answer: a register that answers, however long the commands
// go on in all, keeps its link.
void TestController::answersKeepTheLinkUp()
{
    constexpr int NoAnswerMs = 5000;
    Rig rig(60000, 60000, false, NoAnswerMs);
    auto &[controller, sent, log] = rig;
    FailureLog failures(&controller);
    controller.host()->reportLink(true);
    QTRY_VERIFY(controller.isConnected());

    const quint8 first = controller.sendGetFrMoneyCommand().tid();
    const quint8 second = controller.sendModeExitCommand();
    // Most of the bound passes before the first result comes; the second command waits
    // behind it.
    QTest::qWait(NoAnswerMs * 3 / 5);
    controller.host()->reply(sent.at(0).id, hex("00"));
    controller.host()->reply(0xF0, hex("a6") + char(first) + hex("5500"));
    QTRY_COMPARE(log.entries, QStringList {QStringLiteral("answer %1 5500").arg(first)});
    QTest::qWait(NoAnswerMs * 3 / 5);
    QVERIFY(controller.isStarted());
    QVERIFY(failures.entries.isEmpty());

    // The second command's result never comes.
    QTRY_COMPARE_WITH_TIMEOUT(
            failures.entries,
            QStringList {FailureLog::entry(LinkFailure::NoAnswer, QString::number(second))},
            4 * NoAnswerMs);
}

// A page that shows a box for a result runs the event loop inside the signal for as long as
// the user reads it: the register has answered, and is not given up meanwhile.
void TestController::resultReadForLongKeepsTheLink()
{
    constexpr int NoAnswerMs = 2000;
    Rig rig(1000, 20, true, NoAnswerMs);
    auto &[controller, sent, log] = rig;
    FailureLog failures(&controller);
    const quint8 first = controller.sendGetFrMoneyCommand().tid();
    const quint8 second = controller.sendGetFrCycleMoneyCommand().tid();
    connect(&controller, &FrCommandsController::assyncAnswer, this, [first](quint8 tid) {
        if (tid == first) {
            QEventLoop box;
            QTimer::singleShot(NoAnswerMs * 5 / 2, &box, &QEventLoop::quit);
            box.exec();
        }
    });
    QTRY_COMPARE_WITH_TIMEOUT(log.entries.size(), 2, 4 * NoAnswerMs);
    QVERIFY(log.entries.last().startsWith(QStringLiteral("answer %1 ").arg(second)));
    QVERIFY(controller.isStarted());
    QVERIFY(failures.entries.isEmpty());
}

// A clear that went to a link the user stopped is not sent again, and the next link does not
// wait for its answer.
void TestController::clearOfAStoppedLinkIsNotAwaited()
{
    constexpr int NoAnswerMs = 300;
    Rig rig(60000, 60000, false, NoAnswerMs);
    auto &[controller, sent, log] = rig;
    FailureLog failures(&controller);
    controller.sendClearBufferCommand();
    controller.stop();
    controller.start();
    QTest::qWait(3 * NoAnswerMs);
    QVERIFY(controller.isStarted());
    QVERIFY(failures.entries.isEmpty());
}

// A link that reports itself failed takes the queue with it: its tasks are named, nothing
// of it is sent again, and the reason stays until a link comes up or the user stops it.
void TestController::failedLinkDropsTheQueue()
{
    Rig rig(30, 60000);
    auto &[controller, sent, log] = rig;
    FailureLog failures(&controller);
    const quint8 first = controller.sendGetFrMoneyCommand().tid();
    const quint8 second = controller.sendModeExitCommand();
    QTRY_VERIFY(sent.count() >= 2);

    controller.host()->reportFailure(LinkFailure::Refused);
    QTRY_COMPARE(failures.entries,
                 QStringList {FailureLog::entry(LinkFailure::Refused,
                                                QStringLiteral("%1,%2").arg(first).arg(second))});
    QCOMPARE(controller.lastFailure().kind(), LinkFailure::Refused);
    QVERIFY(controller.isStarted());
    const int count = sent.count();
    controller.host()->reply(sent.at(0).id, hex("00"));
    controller.host()->reply(0xF0, hex("a6") + char(first) + hex("5500"));
    QTest::qWait(100);
    QCOMPARE(sent.count(), count);
    QVERIFY(log.entries.isEmpty());

    controller.host()->reportLink(true);
    QTRY_VERIFY(controller.isConnected());
    QCOMPARE(controller.lastFailure().kind(), LinkFailure::None);
    controller.host()->reportFailure(LinkFailure::Closed);
    QTRY_COMPARE(failures.entries.size(), 2);
    QCOMPARE(failures.entries.last(), FailureLog::entry(LinkFailure::Closed, QString()));
    controller.stop();
    QCOMPARE(controller.lastFailure().kind(), LinkFailure::None);
}

QTEST_GUILESS_MAIN(TestController)
#include "tst_controller.moc"
