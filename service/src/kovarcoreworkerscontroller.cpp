/*
 * Creates the server client at construction and the three workers at start, then wires them
 * together. A task goes from a host worker to the task worker and its result comes back to the
 * host workers; checks go on to the server client, and what is meant for the bus leaves through
 * this class's own signals. The workers' connections are queued, as the two ends live in different
 * threads.
 */
#include "kovarcoreworkerscontroller.h"

#include "fsclientworker.h"
#include "hostrs232workerimp.h"
#include "srvapi/telvoserverexecutor.h"

#include "vorncore/hostrs232worker.h"
#include "vorncore/hosttcpworker.h"

#include <QDebug>
#include <QThread>

// The server client exists from construction on, so receiptCourier can be called and connected
// before the controller is started.
KovarCoreWorkersController::KovarCoreWorkersController(QObject *parent)
    : qtkit::AbstractWorkerController(parent)
    , m_serverExecutor(new TelvoServerExecutor(this))
{
    connect(m_serverExecutor, &TelvoServerExecutor::print, this,
            &KovarCoreWorkersController::printReceipt);
    connect(m_serverExecutor, &TelvoServerExecutor::publishObject, this,
            &KovarCoreWorkersController::publisObject);
}

bool KovarCoreWorkersController::doStart()
{
    // The register answers nothing before it knows the server's state.
    m_serverExecutor->test();

    // Queued connections copy their arguments, which Qt can do only for registered types; without
    // this the signals carrying them would not be delivered.
    frprint::TextPrinterDocument::registerMetaType();
    qRegisterMetaType<fiscal::PBaseCheck>("fiscal::PBaseCheck");

    auto *taskWorker = new FSClientWorker;
    QThread *taskThread = addWorkerToThread(taskWorker);
    connect(taskWorker, &FSClientWorker::checkPrinterSettings, this,
            &KovarCoreWorkersController::checkPrinterSettings, Qt::QueuedConnection);
    connect(taskWorker, &FSClientWorker::sendDoc, this, &KovarCoreWorkersController::sendDoc,
            Qt::QueuedConnection);
    connect(taskWorker, &FSClientWorker::sendCommand, this,
            &KovarCoreWorkersController::sendBusCommand, Qt::QueuedConnection);
    connect(taskWorker, &FSClientWorker::testPrinter, this,
            &KovarCoreWorkersController::testPrinter, Qt::QueuedConnection);
    connect(taskWorker, &FSClientWorker::cashiersChanged, this,
            &KovarCoreWorkersController::cashiersChanged, Qt::QueuedConnection);
    connect(taskWorker, &FSClientWorker::publisObject, this,
            &KovarCoreWorkersController::publisObject, Qt::QueuedConnection);
    // Queued to an object of the main thread, so the task worker doesn't wait while the check is
    // handled.
    connect(taskWorker, &FSClientWorker::registreCheck, m_serverExecutor,
            &TelvoServerExecutor::registreCheck, Qt::QueuedConnection);

    auto *tcpWorker = new core::HostTcpWorker;
    QThread *tcpThread = addWorkerToThread(tcpWorker);
    // The serial worker is connected to this same signal below, so each host worker also hears the
    // results of tasks the other one queued.
    connect(taskWorker, &FSClientWorker::taskProcessed, tcpWorker,
            &core::HostTcpWorker::taskProcessed, Qt::QueuedConnection);
    connect(tcpWorker, &core::HostTcpWorker::taskQueued, taskWorker, &FSClientWorker::taskQueued,
            Qt::QueuedConnection);

    auto *serialWorker = new core::HostRs232Worker(new HostRs232WorkerImp);
    QThread *serialThread = addWorkerToThread(serialWorker);
    connect(taskWorker, &FSClientWorker::taskProcessed, serialWorker,
            &core::HostRs232Worker::taskProcessed, Qt::QueuedConnection);
    connect(serialWorker, &core::HostRs232Worker::taskQueued, taskWorker,
            &FSClientWorker::taskQueued, Qt::QueuedConnection);

    // Threads start only after all connections are made, so no early signal is lost. The task
    // worker gets the highest priority, ahead of the two that carry frames.
    taskThread->start(QThread::HighestPriority);
    tcpThread->start(QThread::NormalPriority);
    serialThread->start(QThread::NormalPriority);
    qInfo() << "Workers controller started";
    return true;
}

void KovarCoreWorkersController::doKillThreads()
{
    // The base call deals with the worker threads only; the server client has no thread there and
    // needs its own stop.
    qtkit::AbstractWorkerController::doKillThreads();
    m_serverExecutor->stop();
}

ReceiptCourier *KovarCoreWorkersController::receiptCourier() const
{
    return m_serverExecutor->receiptCourier();
}
