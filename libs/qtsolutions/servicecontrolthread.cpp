#include "qtsolutions/servicecontrolthread.h"

ServiceControlThread::ServiceControlThread(const QString &name, const QString &presenceFolder,
                                           QObject *parent)
    : QObject(parent)
    , m_controller(name, presenceFolder)
{
    // One thread: the calls of one controller never overlap.
    m_pool.setMaxThreadCount(1);
}

ServiceControlThread::~ServiceControlThread()
{
    m_pool.clear();
    m_controller.cancel();
    m_pool.waitForDone();
    // A result handed over meanwhile is dropped with this object's posted events.
}

void ServiceControlThread::post(Task task)
{
    m_pool.start([this, task] {
        QMetaObject::invokeMethod(this, task(m_controller), Qt::QueuedConnection);
    });
}
