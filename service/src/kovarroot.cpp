#include "kovarroot.h"

#include "kovarbuscontroller.h"
#include "kovarconfig.h"
#include "kovarcoreworkerscontroller.h"
#include "kovarversion.h"
#include "srvapi/receiptcourier.h"

#include "qtkit/termsignalwatcher.h"
#include "qtsolutions/qtsinglecoreapplication.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "vorncore/zundersettingstable.h"

#include <QCoreApplication>
#include <QDebug>

namespace {
const char ORGANIZATION_NAME[] = "Holvek";
const char ORGANIZATION_DOMAIN[] = "holvek.ru";
} // namespace

KovarRoot::KovarRoot(int &argc, char **argv)
    : qtkit::BaseDaemonRoot(argc, argv, QString::fromLatin1(KovarConfig::PATH))
{ }

KovarRoot::~KovarRoot() = default;

bool KovarRoot::createApplication()
{
    auto *app = new QtSingleCoreApplication(QString::fromLatin1(KovarVersion::PROGRAM), argc(),
                                            argv());
    setApplication(app, true);
    QCoreApplication::setApplicationName(QString::fromLatin1(KovarVersion::PROGRAM));
    QCoreApplication::setOrganizationName(QString::fromLatin1(ORGANIZATION_NAME));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(ORGANIZATION_DOMAIN));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(KovarVersion::NUMBER));
    if (app->isRunning()) {
        qCritical().noquote() << tr("The service is already running!");
        return false;
    }
    fiscal::FiscalDocPropertyTemplateLoader::init();
    return true;
}

bool KovarRoot::init()
{
    if (!qtkit::BaseDaemonRoot::init())
        return false;

    m_signalWatcher = new qtkit::TermSignalWatcher(this);
    connect(m_signalWatcher, &qtkit::TermSignalWatcher::terminationRequested, this,
            &KovarRoot::onTerminationRequested);

    const KovarConfig config;
    core::ZunderSettingsTable::setTablesPath(config.tablesPath());

    m_busController = new KovarBusController(this);
    m_busController->start();
    // Made after the start: the controller emits only through queued connections from
    // its worker threads, so nothing is emitted before this connection exists.
    connect(m_busController, &KovarBusController::settingsLoaded, this, &KovarRoot::settingsReady);
    return true;
}

void KovarRoot::settingsReady()
{
    // Later settings take effect after a restart.
    if (m_workersController)
        return;
    qInfo() << "Bus settings are loaded: starting the workers";
    m_workersController = new KovarCoreWorkersController(this);
    // The workers reach the bus only through the bus controller.
    KovarCoreWorkersController *workers = m_workersController;
    KovarBusController *bus = m_busController;
    connect(workers, &KovarCoreWorkersController::checkPrinterSettings, bus,
            &KovarBusController::checkPrinterSettings);
    connect(workers, &KovarCoreWorkersController::sendDoc, bus, &KovarBusController::print);
    connect(workers, &KovarCoreWorkersController::printReceipt, bus,
            &KovarBusController::printReceipt);
    ReceiptCourier *courier = workers->receiptCourier();
    connect(bus, &KovarBusController::receiptDelivered, courier, &ReceiptCourier::receiptDelivered);
    connect(bus, &KovarBusController::clientArrived, courier, &ReceiptCourier::busClientArrived);
    connect(bus, &KovarBusController::presenceChanged, courier, &ReceiptCourier::presenceChanged);
    connect(workers, &KovarCoreWorkersController::testPrinter, bus,
            &KovarBusController::testPrinter);
    connect(workers, &KovarCoreWorkersController::cashiersChanged, bus,
            &KovarBusController::cashiersChanged);
    connect(workers, &KovarCoreWorkersController::publisObject, bus, &KovarBusController::publish);
    connect(workers, &KovarCoreWorkersController::sendBusCommand, bus,
            &KovarBusController::sendCommand);
    m_workersController->start();
}

void KovarRoot::stop()
{
    // The register's links, the task worker and the server client first, so that no
    // check is taken or sent into a bus that is gone; the bus last, so that receipts
    // already handed to it still go out. The workers controller is deleted after the
    // bus, so that its server client takes the bus's last delivery reports with it.
    if (m_workersController)
        m_workersController->stop();
    if (m_busController) {
        m_busController->stop();
        // Its workers' last reports, delivery of receipts among them, are still queued.
        QCoreApplication::sendPostedEvents(m_busController, QEvent::MetaCall);
        delete m_busController;
        m_busController = nullptr;
    }
    if (m_workersController) {
        delete m_workersController;
        m_workersController = nullptr;
    }
    qtkit::BaseDaemonRoot::stop();
    qInfo() << "Service stopped";
}

void KovarRoot::onTerminationRequested(int signalNumber)
{
    qInfo() << "Signal" << signalNumber << "received: stopping the service";
    QCoreApplication::quit();
}
