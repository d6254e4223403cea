#include "qtkit/abstractworkercontroller.h"

#include "qtkit/abstractworker.h"

#include <QMetaObject>
#include <QThread>

namespace qtkit {

AbstractWorkerController::AbstractWorkerController(QObject *parent)
    : QObject(parent)
{ }

AbstractWorkerController::~AbstractWorkerController()
{
    stop();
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

void AbstractWorkerController::doKillThreads()
{
    // Stop in reverse order of creation: later workers may depend on earlier ones.
    while (!m_entries.isEmpty()) {
        const Entry entry = m_entries.takeLast();
        AbstractWorker *worker = entry.worker.data();
        QThread *thread = entry.thread;
        if (worker && thread->isRunning()) {
            // doStop runs in the worker's thread; the call returns once it has.
            QMetaObject::invokeMethod(worker, &AbstractWorker::doStop,
                                      Qt::BlockingQueuedConnection);
            processStoppedWorker(worker);
        } else if (worker) {
            processStoppedWorker(worker);
            delete worker;
        }
        thread->quit();
        thread->wait();
        delete thread;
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
