#include "widgets/localservices/servicescontrolwidget.h"
#include "ui_servicescontrolwidget.h"

#include "frcfgroot.h"
#include "ui/uiprompts.h"
#include "widgets/localservices/servicesmanagerrestart.h"

#include "qtsolutions/qtservicecontroller.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
const QString ProgramFile = QStringLiteral("svcwarden.exe");
} // namespace

ServicesControlWidget::ServicesControlWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ServicesControlWidget)
    , m_pollTimer(new QTimer(this))
{
    ui->setupUi(this);
    connect(ui->tbInstall, &QToolButton::released, this, &ServicesControlWidget::registreService);
    connect(ui->tbUninstall, &QToolButton::released, this,
            &ServicesControlWidget::unregistreService);
    connect(ui->tbRun, &QToolButton::released, this, &ServicesControlWidget::startService);
    connect(ui->tbStop, &QToolButton::released, this, &ServicesControlWidget::stopService);
    m_controller = std::make_unique<QtServiceController>(ServicesManagerRestart::SERVICE_NAME);
    connect(m_pollTimer, &QTimer::timeout, this, &ServicesControlWidget::checkServiceState);
    m_pollTimer->setInterval(POLL_INTERVAL_MS);
    m_pollTimer->setSingleShot(true);
    checkServiceState();
}

ServicesControlWidget::~ServicesControlWidget()
{
    delete ui;
}

bool ServicesControlWidget::isServiceRunning() const
{
    return m_controller->isRunning();
}

void ServicesControlWidget::registreService()
{
    if (m_controller->isInstalled())
        return;
    const QString path
            = QStringLiteral("%1/%2").arg(QCoreApplication::applicationDirPath(), ProgramFile);
    reportAction(QtServiceController::install(path, QString(), QString()),
                 tr("Service was registered successfully!"), tr("Service can't be registered!"));
}

void ServicesControlWidget::unregistreService()
{
    if (!m_controller->isInstalled())
        return;
    reportAction(m_controller->uninstall(), tr("Service was unregistered successfully!"),
                 tr("Service can't be unregistered!"));
}

void ServicesControlWidget::startService()
{
    emit beforeStarting();
    if (!m_controller->isInstalled() || m_controller->isRunning())
        return;
    reportAction(m_controller->start(), tr("Service was started successfully!"),
                 tr("Service can't be started!"));
}

void ServicesControlWidget::stopService()
{
    if (!m_controller->isInstalled() || !m_controller->isRunning())
        return;
    reportAction(m_controller->stop(), tr("Service was stopped successfully!"),
                 tr("Service can't be stoped!"));
}

void ServicesControlWidget::checkServiceState()
{
    const bool installed = m_controller->isInstalled();
    const bool running = m_controller->isRunning();
    ui->tbInstall->setEnabled(!installed);
    ui->tbUninstall->setEnabled(installed && !running);
    ui->tbRun->setEnabled(installed && !running);
    ui->tbStop->setEnabled(running);
    ui->tbLed->setIcon(QIcon(running ? QStringLiteral(":/icons/greenled.png")
                                     : QStringLiteral(":/icons/redled.png")));
    emit started(running);
    m_pollTimer->stop();
    m_pollTimer->start();
}

void ServicesControlWidget::reportAction(bool done, const QString &doneText,
                                         const QString &failedText)
{
    UiPrompts &prompts = RootSingleton<FrCfgRoot>::instance()->prompts();
    if (done)
        prompts.information(this, tr("Service message"), doneText);
    else
        prompts.critical(this, tr("Service Error"), failedText);
    checkServiceState();
}
