#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QThread;

namespace qtkit {

class AbstractWorker;

// Owns workers and the threads they run in. start() runs doStart(); when stop()
// returns every worker has run doStop() in its own thread and every thread has ended,
// unless a worker does not stop within workerStopWaitMs(): its thread is then left to
// end on its own (logged) and deleted by a later stop, waitForLeftThreads or the
// controller's end.
class AbstractWorkerController : public QObject
{
    Q_OBJECT
public:
    explicit AbstractWorkerController(QObject *parent = nullptr);
    ~AbstractWorkerController() override;

    bool start();
    void stop();
    bool isStarted() const { return m_started; }

    // Waits up to msecs in all for the threads left to end on their own, and deletes those
    // that have ended. True when none is running any more. A program calls it before it
    // ends: such a thread must not run on into the teardown of the program's statics.
    bool waitForLeftThreads(int msecs);

protected:
    virtual bool doStart() = 0;
    virtual bool doStop();
    virtual void doKillThreads();
    // How long stop waits for each worker; negative waits as long as it takes.
    virtual int workerStopWaitMs() const;

    // Moves the worker into a new, unstarted thread. The worker's doStart runs
    // as soon as the caller starts the thread (with the priority it chooses).
    virtual QThread *addWorkerToThread(AbstractWorker *worker);

    // Called after a worker has stopped and its thread has ended, before it is deleted.
    virtual void processStoppedWorker(AbstractWorker *worker);

private:
    struct Entry
    {
        QPointer<AbstractWorker> worker;
        QThread *thread = nullptr;
    };
    bool stopInItsThread(AbstractWorker *worker, QThread *thread);
    void abandon(QThread *thread, const char *workerName);
    void deleteEndedThreads();

    QList<Entry> m_entries;
    // Threads whose worker did not stop in time, running until it returns.
    QList<QThread *> m_abandoned;
    bool m_started = false;
};

} // namespace qtkit
