/*
 * Runs worker controllers with real threads to check where workers start and stop, that stop()
 * waits for them, and what becomes of a worker that does not stop within the bound. Each
 * controller makes its workers in doStart, gives them to addWorkerToThread and starts the thread
 * that comes back. The workers note what happens to them in a log owned outside them, because the
 * tests read it after the workers are gone. The tests wait for a sign in the log before they call
 * stop(), so that the stop meets the worker in a known state.
 */
#include "support/logcapture.h"

#include "qtkit/abstractworker.h"
#include "qtkit/abstractworkercontroller.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Records in which thread its hooks ran, into a log that outlives it.
struct WorkerLog
{
    // Guards the fields below while the worker's thread may write them. The tests read them
    // without it once waitForStarts() or stop() has put the writes behind them.
    QMutex mutex;
    QThread *startThread = nullptr;
    QThread *stopThread = nullptr;
    int starts = 0;
    int stops = 0;
    bool timerAliveAtStop = false;
};

// Notes the thread and the count of its hooks and keeps a timer running between them, so a stop in
// the wrong thread or after the worker's objects are gone shows in the log.
class ProbeWorker : public qtkit::AbstractWorker
{
public:
    explicit ProbeWorker(WorkerLog *log)
        : m_log(log)
    { }

    bool doStart() override
    {
        QMutexLocker locker(&m_log->mutex);
        m_log->startThread = QThread::currentThread();
        ++m_log->starts;
        // A timer made here lives in the worker's thread and must be usable at stop.
        m_timer = new QTimer(this);
        m_timer->start(1);
        return true;
    }

    bool doStop() override
    {
        QMutexLocker locker(&m_log->mutex);
        m_log->stopThread = QThread::currentThread();
        ++m_log->stops;
        m_log->timerAliveAtStop = m_timer && m_timer->isActive();
        m_timer->stop();
        return true;
    }

private:
    WorkerLog *m_log;
    QTimer *m_timer = nullptr;
};

// The flags are atomic because the test polls them while the worker's thread writes. The worker's
// destructor writes here too, so the log must outlive the worker: the controller that owns the log
// has to be stopped before it is destroyed.
struct ReadLog
{
    std::atomic<bool> reading {false};
    std::atomic<bool> stopped {false};
    std::atomic<bool> destroyed {false};
    std::atomic<bool> destroyedWhileReading {false};
};

// Reads the way the serial transport does: in short passes that run the thread's queued
// calls, so that its doStop runs in the middle of a read.
class ReadingWorker : public qtkit::AbstractWorker
{
public:
    explicit ReadingWorker(ReadLog *log)
        : m_log(log)
    { }
    ~ReadingWorker() override { m_log->destroyed = true; }

    bool doStart() override
    {
        // Queued, so that doStart returns first and the read runs from the thread's event loop.
        // Called directly, read() would hold doStart up until the stop.
        QTimer::singleShot(0, this, [this] { read(); });
        return true;
    }

    bool doStop() override
    {
        m_log->stopped = true;
        return true;
    }

private:
    void read()
    {
        // Copied to a local so that the loop and the line after it do not touch the worker itself,
        // which would be gone if it were deleted during processEvents().
        ReadLog *log = m_log;
        log->reading = true;
        QElapsedTimer sinceStop;
        // Goes on for 100 ms after the stop is first seen: a stop seen at 40 ms ends the loop at
        // about 140 ms. This leaves time for a deletion that comes too early to show. isValid() is
        // tested before elapsed(), which means nothing on a timer not yet started.
        while (!log->stopped || !sinceStop.isValid() || sinceStop.elapsed() < 100) {
            if (log->stopped && !sinceStop.isValid())
                sinceStop.start();
            QThread::msleep(1);
            // Lets the queued stop run inside the read; without it stopped would stay false and
            // the loop would not end.
            QCoreApplication::processEvents();
        }
        log->destroyedWhileReading = log->destroyed.load();
    }

    ReadLog *m_log;
};

class ReadingController : public qtkit::AbstractWorkerController
{
public:
    ReadLog log;

protected:
    bool doStart() override
    {
        addWorkerToThread(new ReadingWorker(&log))->start();
        return true;
    }
};

// The handler releases entered when it begins and then waits for letGo, so one release of letGo
// frees one run of the handler.
struct StuckLog
{
    QSemaphore entered;
    QSemaphore letGo;
    std::atomic<bool> returned {false};
    std::atomic<bool> stopped {false};
    std::atomic<bool> destroyed {false};
};

// Busy in a handler until the test lets it go, as a worker that waits on its line is.
class StuckWorker : public qtkit::AbstractWorker
{
public:
    explicit StuckWorker(StuckLog *log)
        : m_log(log)
    { }
    ~StuckWorker() override { m_log->destroyed = true; }

    bool doStart() override
    {
        // Unlike the reading worker, this one blocks its thread without running queued calls, so
        // doStop cannot run until letGo is released.
        QTimer::singleShot(0, this, [this] {
            m_log->entered.release();
            m_log->letGo.acquire();
            m_log->returned = true;
        });
        return true;
    }

    bool doStop() override
    {
        m_log->stopped = true;
        return true;
    }

private:
    StuckLog *m_log;
};

class BoundedController : public qtkit::AbstractWorkerController
{
public:
    StuckLog log;

protected:
    bool doStart() override
    {
        addWorkerToThread(new StuckWorker(&log))->start();
        return true;
    }
    // In milliseconds. The test holds the handler for longer than this, so stop() gives up on the
    // thread instead of waiting for it.
    int workerStopWaitMs() const override { return 1000; }
};

// Starts the given number of probe workers and keeps logs and threads in step, so logs[i] belongs
// to the worker in threads[i]. The logs are owned by raw pointer: doStart deletes those of the run
// before, and the test deletes the last ones.
class ProbeController : public qtkit::AbstractWorkerController
{
public:
    explicit ProbeController(int workerCount)
        : m_workerCount(workerCount)
    { }

    QList<WorkerLog *> logs;
    QList<QThread *> threads;
    // Makes doStart report failure after the threads have been started, so that start() has
    // running workers to take back.
    bool failStart = false;
    int stoppedWorkers = 0;

protected:
    bool doStart() override
    {
        // Valid only after stop() has ended the earlier workers, which hold plain pointers to
        // these logs.
        qDeleteAll(logs);
        logs.clear();
        threads.clear();
        for (int i = 0; i < m_workerCount; ++i) {
            logs.append(new WorkerLog);
            QThread *thread = addWorkerToThread(new ProbeWorker(logs.last()));
            threads.append(thread);
            thread->start(QThread::HighPriority);
        }
        return !failStart;
    }

    // The count runs over the controller's whole life, since doStart does not clear it: one worker
    // stopped, restarted and stopped again gives 2.
    void processStoppedWorker(qtkit::AbstractWorker *) override { ++stoppedWorkers; }

private:
    int m_workerCount;
};

} // namespace

class TestWorkers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startRunsEachWorkerInItsOwnThread();
    void stopEndsEveryThreadBeforeReturning();
    void stopTwiceDoesNothing();
    void restartMakesFreshWorkers();
    void failedStartLeavesNothingRunning();
    void workerStoppedInTheMiddleOfAReadOutlivesIt();
    void workerThatDoesNotStopInTimeIsLeftBehind();
};

// Waits until each worker has counted its start, and gives false if that takes longer than
// qWaitFor allows. doStart sets startThread before the count under the same mutex, so a test may
// read startThread once this returns true.
static bool waitForStarts(ProbeController &controller)
{
    return QTest::qWaitFor([&] {
        for (WorkerLog *log : qAsConst(controller.logs)) {
            QMutexLocker locker(&log->mutex);
            if (log->starts == 0)
                return false;
        }
        return true;
    });
}

void TestWorkers::startRunsEachWorkerInItsOwnThread()
{
    ProbeController controller(3);
    QVERIFY(controller.start());
    QVERIFY(controller.isStarted());
    QVERIFY(waitForStarts(controller));
    QSet<QThread *> seen;
    for (int i = 0; i < 3; ++i) {
        QThread *thread = controller.logs[i]->startThread;
        QCOMPARE(thread, controller.threads[i]);
        QVERIFY(thread != QThread::currentThread());
        // Asked before the stop, because a thread that does not run reports InheritPriority
        // instead of what it was started with.
        QCOMPARE(thread->priority(), QThread::HighPriority);
        seen.insert(thread);
    }
    // The set drops repeats, so a size of 3 means that no two workers shared a thread.
    QCOMPARE(seen.size(), 3);
    controller.stop();
    qDeleteAll(controller.logs);
}

void TestWorkers::stopEndsEveryThreadBeforeReturning()
{
    ProbeController controller(2);
    QVERIFY(controller.start());
    QVERIFY(waitForStarts(controller));
    QList<QThread *> startThreads;
    for (WorkerLog *log : qAsConst(controller.logs))
        startThreads.append(log->startThread);

    controller.stop();

    QVERIFY(!controller.isStarted());
    QCOMPARE(controller.stoppedWorkers, 2);
    for (int i = 0; i < 2; ++i) {
        WorkerLog *log = controller.logs[i];
        QCOMPARE(log->stops, 1);
        // Compares the pointers alone; the thread objects need not exist any more after the stop.
        QCOMPARE(log->stopThread, startThreads[i]);
        QVERIFY(log->timerAliveAtStop);
    }
    qDeleteAll(controller.logs);
}

void TestWorkers::stopTwiceDoesNothing()
{
    ProbeController controller(1);
    controller.stop(); // never started
    QVERIFY(controller.start());
    QVERIFY(waitForStarts(controller));
    controller.stop();
    controller.stop();
    QCOMPARE(controller.logs[0]->stops, 1);
    QCOMPARE(controller.stoppedWorkers, 1);
    qDeleteAll(controller.logs);
}

void TestWorkers::restartMakesFreshWorkers()
{
    ProbeController controller(1);
    QVERIFY(controller.start());
    QVERIFY(waitForStarts(controller));
    controller.stop();
    QVERIFY(controller.start());
    QVERIFY(waitForStarts(controller));
    // doStart has replaced the list, so this log belongs to the second worker and its counts began
    // at zero again.
    QCOMPARE(controller.logs[0]->starts, 1);
    QVERIFY(controller.logs[0]->startThread->isRunning());
    controller.stop();
    QCOMPARE(controller.logs[0]->stops, 1);
    QCOMPARE(controller.stoppedWorkers, 2);
    qDeleteAll(controller.logs);
}

void TestWorkers::failedStartLeavesNothingRunning()
{
    ProbeController controller(2);
    controller.failStart = true;
    QVERIFY(!controller.start());
    QVERIFY(!controller.isStarted());
    // Workers whose threads had started were stopped in their threads, the rest deleted.
    QCOMPARE(controller.stoppedWorkers, 2);
    qDeleteAll(controller.logs);
}

void TestWorkers::workerStoppedInTheMiddleOfAReadOutlivesIt()
{
    ReadingController controller;
    QVERIFY(controller.start());
    // Puts the stop into the middle of the read; a stop before this point could come before read()
    // was entered.
    QTRY_VERIFY(controller.log.reading);
    controller.stop();
    // The read lasts 100 ms beyond the stop, so finding the worker destroyed here, but not during
    // the read, shows that stop() waited for the read to return.
    QVERIFY(controller.log.destroyed);
    QVERIFY(!controller.log.destroyedWhileReading);
}

void TestWorkers::workerThatDoesNotStopInTimeIsLeftBehind()
{
    auto controller = std::make_unique<BoundedController>();
    StuckLog &log = controller->log;
    QVERIFY(controller->start());
    // Makes sure the handler holds the thread before the stop; otherwise doStop could run first
    // and the bound would not be reached.
    QVERIFY(log.entered.tryAcquire(1, 5000));
    {
        LogCapture catcher;
        QElapsedTimer clock;
        clock.start();
        controller->stop();
        // A hang guard, not a measurement: without the bound stop waits for the test.
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!controller->isStarted());
        QVERIFY(catcher.contains(QStringLiteral("left to end on its own")));
    }
    QVERIFY(!log.destroyed);
    // A wait for it ends at its bound while the worker is still busy.
    QVERIFY(!controller->waitForLeftThreads(50));
    QVERIFY(!log.destroyed);

    // Once its handler returns, the worker stops and goes with its thread, which the wait
    // sees end; the controller can start again meanwhile.
    log.letGo.release();
    QVERIFY(controller->waitForLeftThreads(10000));
    QVERIFY(log.destroyed);
    // With no thread left to wait for, even a wait of zero succeeds.
    QVERIFY(controller->waitForLeftThreads(0));
    // Both runs share one log, so the flags are cleared by hand. The semaphores are back at zero,
    // each release having met one acquire, so the second worker blocks afresh.
    log.returned = false;
    log.stopped = false;
    QVERIFY(controller->start());
    QVERIFY(log.entered.tryAcquire(1, 5000));
    log.letGo.release();
    // The handler must have returned before this stop, so that the worker can stop within the
    // bound and is not left behind again.
    QTRY_VERIFY(log.returned);
    controller->stop();
    QVERIFY(log.stopped);
    controller.reset();
}

QTEST_GUILESS_MAIN(TestWorkers)
#include "tst_workers.moc"
