#include "qtkit/abstractworkercontroller.h"

#include "qtkit/abstractworker.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMetaObject>
#include <QSemaphore>
#include <QThread>

#include <memory>

namespace qtkit {

namespace {

// Without a bound, a stop still looks now and then whether the worker's thread has ended
// without running its doStop.
constexpr int WaitPassMs = 100;

} // namespace

AbstractWorkerController::AbstractWorkerController(QObject *parent)
    : QObject(parent)
{ }

AbstractWorkerController::~AbstractWorkerController()
{
    stop();
    deleteEndedThreads();
    // A thread still running cannot be deleted; it goes with the process.
}

bool AbstractWorkerController::start()
{
    if (m_started)
        return true;
    m_started = doStart();
    if (!m_started)
        stop();
    return m_started;
}

void AbstractWorkerController::stop()
{
    deleteEndedThreads();
    if (m_entries.isEmpty() && !m_started)
        return;
    doStop();
    doKillThreads();
    m_started = false;
}

bool AbstractWorkerController::doStop()
{
    return true;
}

int AbstractWorkerController::workerStopWaitMs() const
{
    return -1;
}

void AbstractWorkerController::doKillThreads()
{
    // Stop in reverse order of creation: later workers may depend on earlier ones.
    while (!m_entries.isEmpty()) {
        const Entry entry = m_entries.takeLast();
        AbstractWorker *worker = entry.worker.data();
        QThread *thread = entry.thread;
        const char *name = worker ? worker->metaObject()->className() : "(gone)";
        if (worker && thread->isRunning()) {
            if (!stopInItsThread(worker, thread)) {
                abandon(thread, name);
                continue;
            }
            processStoppedWorker(worker);
        } else if (worker) {
            processStoppedWorker(worker);
            delete worker;
        }
        thread->quit();
        const int bound = workerStopWaitMs();
        if (!thread->wait(bound < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                    : QDeadlineTimer(bound))) {
            abandon(thread, name);
            continue;
        }
        delete thread;
    }
}

bool AbstractWorkerController::stopInItsThread(AbstractWorker *worker, QThread *thread)
{
    // The worker may be busy in a handler for longer than the caller can wait; the
    // semaphore outlives the call for a doStop that runs after the caller has given up.
    auto stopped = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
            worker,
            [worker, stopped] {
                worker->doStop();
                stopped->release();
            },
            Qt::QueuedConnection);
    const int bound = workerStopWaitMs();
    while (!stopped->tryAcquire(1, bound < 0 ? WaitPassMs : bound)) {
        if (bound >= 0 || !thread->isRunning())
            return false;
    }
    return true;
}

void AbstractWorkerController::abandon(QThread *thread, const char *workerName)
{
    qWarning() << "Worker" << workerName << "did not stop in time (bound" << workerStopWaitMs()
               << "ms); its thread is left to end on its own";
    thread->quit();
    m_abandoned.append(thread);
}

bool AbstractWorkerController::waitForLeftThreads(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    for (QThread *thread : qAsConst(m_abandoned))
        thread->wait(deadline);
    deleteEndedThreads();
    return m_abandoned.isEmpty();
}

void AbstractWorkerController::deleteEndedThreads()
{
    for (auto it = m_abandoned.begin(); it != m_abandoned.end();) {
        if ((*it)->isFinished()) {
            delete *it;
            it = m_abandoned.erase(it);
        } else {
            ++it;
        }
    }
}

QThread *AbstractWorkerController::addWorkerToThread(AbstractWorker *worker)
{
    auto *thread = new QThread;
    worker->setParent(nullptr);
    worker->moveToThread(thread);
    // Emitted in the new thread, so doStart runs there once the caller starts it.
    connect(thread, &QThread::started, worker, [worker] { worker->doStart(); });
    // Deleted by its thread as that ends, so that its timers and sockets die where they
    // live. A deleteLater from here could instead be carried out by a nested event loop
    // of the worker's own (a serial read runs one), under the feet of the running slot.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    m_entries.append({worker, thread});
    return thread;
}

void AbstractWorkerController::processStoppedWorker(AbstractWorker *) { }

} // namespace qtkit
