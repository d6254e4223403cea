#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QThread;

namespace qtkit {

class AbstractWorker;

// Owns workers and the threads they run in. start() runs doStart(); when stop()
// returns every worker has run doStop() in its own thread and every thread has ended.
class AbstractWorkerController : public QObject
{
    Q_OBJECT
public:
    explicit AbstractWorkerController(QObject *parent = nullptr);
    ~AbstractWorkerController() override;

    bool start();
    void stop();
    bool isStarted() const { return m_started; }

protected:
    virtual bool doStart() = 0;
    virtual bool doStop();
    virtual void doKillThreads();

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
    QList<Entry> m_entries;
    bool m_started = false;
};

} // namespace qtkit
