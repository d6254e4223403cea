#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "protocol/frcommandscontroller.h"
#include "protocol/frmodenames.h"
#include "settings/frportsettings.h"
#include "settings/profileowner.h"
#include "ui/connectstatuswidget.h"
#include "ui/elidedlabel.h"
#include "ui/linkfailuretext.h"
#include "ui/typededits.h"
#include "ui/uiprompts.h"
#include "ui/waitmessagewidget.h"
#include "widgets/service/testfirmvaredialog.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDebug>
#include <QTimer>

namespace {

// Page indexes of the stack; a mode button's id is the index of its page.
enum Page {
    CashPage = 0,
    ProgrammingPage = 1,
    ReportsPage = 2,
    ServicePage = 3,
    FiscalPage = 4,
    CheckPage = 5
};

FrCfgRoot *root()
{
    return RootSingleton<FrCfgRoot>::instance();
}

} // namespace

MainWindow::MainWindow(SessionManager *sessionManager, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_sessionManager(sessionManager)
    , m_modeButtons(new QButtonGroup(this))
{
    ui->setupUi(this);
    setUpScrolling();
    ui->mainTabs->setCurrentIndex(CashPage);
    ui->serviceModTabs->setCurrentWidget(ui->tabServiceModeCommon);

    m_statusWidget = new ConnectStatusWidget(ui->statusBar);
    m_modeLabel = new QLabel(ui->statusBar);
    m_modeLabel->setObjectName(QStringLiteral("lbFrMode"));
    ui->statusBar->addWidget(m_statusWidget);
    ui->statusBar->addWidget(m_modeLabel);
    // Why the link failed, in place of its state, on as many lines as it takes: beside the
    // bus's trouble a single line would be cut off.
    m_linkLabel = new QLabel(ui->statusBar);
    m_linkLabel->setObjectName(QStringLiteral("lbLinkFailure"));
    m_linkLabel->setWordWrap(true);
    m_linkLabel->hide();
    ui->statusBar->addWidget(m_linkLabel, 1);
    // Beside the register link's state or failure, as long as the bus cannot be reached: one
    // line, which leaves the pages their room; the tool tip says what to do.
    m_busLabel = new ElidedLabel(ui->statusBar);
    m_busLabel->setObjectName(QStringLiteral("lbBusState"));
    ui->statusBar->addPermanentWidget(m_busLabel);
    connect(root()->busController(), &CashboxBusController::failureChanged, this,
            &MainWindow::showBusFailure);
    showBusFailure();

    connect(root(), &FrCfgRoot::needShowFrRs232Settings, this,
            &MainWindow::needShowFrRs232SettingsHandler);
    connectControllerSignals();
    updateWindowTitle();

    m_modeButtons->addButton(ui->pbProgMode, ProgrammingPage);
    m_modeButtons->addButton(ui->pbServiceMode, ServicePage);
    m_modeButtons->addButton(ui->pbFiscMode, FiscalPage);
    m_modeButtons->addButton(ui->pbRegs, CashPage);
    m_modeButtons->addButton(ui->pbReports, ReportsPage);
    m_modeButtons->addButton(ui->tbCheck, CheckPage);
    m_modeButtons->setExclusive(true);

    connect(ui->pageCheck, &CheckWidget::checkRecieved, this, &MainWindow::checkRecieved);
    ui->pbServiceMode->setChecked(true);
    connect(m_modeButtons, &QButtonGroup::idReleased, ui->mainTabs,
            &QStackedWidget::setCurrentIndex);
    ui->mainTabs->setCurrentIndex(ServicePage);

    connect(ui->tbConnect, &QToolButton::released, this, &MainWindow::connectFr);
    connect(ui->tbDisconnect, &QToolButton::released, this, &MainWindow::disconnectFr);
}

MainWindow::~MainWindow()
{
    disconnectFr();
    delete ui;
}

void MainWindow::connectControllerSignals()
{
    FrCommandsController *controller = root()->commandsController();
    connect(controller, &FrCommandsController::frStateReceivedGlobal, this,
            &MainWindow::frStateGlobalReceiveHandler);
    connect(controller, &FrCommandsController::connectionPasswordError, this,
            &MainWindow::frConnectionPasswordErrorHandler);
    connect(controller, &FrCommandsController::connectState, this,
            &MainWindow::connectStatHandlere);
    connect(controller, &FrCommandsController::linkFailed, this, &MainWindow::linkFailedHandler);
}

void MainWindow::setUpScrolling()
{
    // A page larger than the window scrolls inside it rather than widening the window
    // beyond the screen.
    for (int i = 0; i < ui->mainTabs->count(); ++i)
        m_pagePolicies << ui->mainTabs->widget(i)->sizePolicy();
    connect(ui->mainTabs, &QStackedWidget::currentChanged, this,
            &MainWindow::fitPagesToCurrentPage);
    fitPagesToCurrentPage();
}

void MainWindow::fitPagesToCurrentPage()
{
    // A stack asks for the room of its largest page; the hidden pages ignore theirs, so
    // that a small page does not scroll for the sake of a large one.
    for (int i = 0; i < ui->mainTabs->count(); ++i) {
        QSizePolicy policy = m_pagePolicies.at(i);
        if (i != ui->mainTabs->currentIndex())
            policy = QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        ui->mainTabs->widget(i)->setSizePolicy(policy);
    }
}

void MainWindow::updateWindowTitle()
{
    setWindowTitle(QStringLiteral("Универсальный конфигуратор \"КЕССА Лайт\""));
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        updateWindowTitle();
        showBusFailure();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    const QStringList unsaved = TypedEdits::pendingIn(this);
    if (!unsaved.isEmpty()
        && !root()->prompts().confirmIrreversible(
                this, tr("Внимание"),
                tr("Изменения не записаны (%1). Закрыть программу? Изменения будут потеряны.")
                        .arg(unsaved.join(QStringLiteral(", "))))) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

WaitMessageWidget *MainWindow::showWaitWidget(const QString &text)
{
    closeWaitWidget();
    auto *box = new WaitMessageWidget(this);
    box->setText(text);
    box->setVisible(m_promptsShown == 0);
    m_waitWidget = box;
    return box;
}

void MainWindow::closeWaitWidget()
{
    if (!m_waitWidget)
        return;
    m_waitWidget->close();
    m_waitWidget = nullptr;
}

void MainWindow::setPromptShown(bool shown)
{
    m_promptsShown = qMax(0, m_promptsShown + (shown ? 1 : -1));
    if (m_promptsShown > 0) {
        if (m_waitWidget)
            m_waitWidget->hide();
        return;
    }
    // Only once the answer has been acted on: a page whose wait ends with the answer closes
    // the box first, and it does not flash up again.
    QTimer::singleShot(0, this, [this] {
        if (m_promptsShown == 0 && m_waitWidget)
            m_waitWidget->show();
    });
}

void MainWindow::connectFr()
{
    disconnectFr();
    root()->startCommandsController();
}

void MainWindow::disconnectFr()
{
    showLinkFailure(QString());
    root()->stopCommandsController();
    m_statusWidget->setConnected(false);
    showModeUnknown();
}

void MainWindow::connectStatHandlere(bool connected)
{
    m_statusWidget->setConnected(connected);
    if (connected) {
        showLinkFailure(QString());
        root()->commandsController()->sendClearBufferCommand();
    } else {
        showModeUnknown();
    }
}

// Stays until a link comes up or the user disconnects: the link does not come back by
// itself.
void MainWindow::linkFailedHandler(const LinkFailure &failure)
{
    showLinkFailure(LinkFailureText::text(failure));
}

void MainWindow::showLinkFailure(const QString &text)
{
    m_linkLabel->setText(text);
    m_linkLabel->setVisible(!text.isEmpty());
    m_statusWidget->setVisible(text.isEmpty());
    m_modeLabel->setVisible(text.isEmpty());
}

// Without a link the last mode read is no longer known to be the register's.
void MainWindow::showModeUnknown()
{
    m_modeLabel->setText(QStringLiteral("ККТ: режим неизвестен"));
}

void MainWindow::showBusFailure()
{
    const QString problem = root()->busProblem();
    m_busLabel->setLine(root()->busProblemHeadline(), problem);
    m_busLabel->setVisible(!problem.isEmpty());
    // Not from within the bus's signal, nor before the window is up.
    if (!m_profileNoticeTold && !root()->profileNotice().isEmpty())
        QTimer::singleShot(0, this, &MainWindow::tellWhoseProfile);
}

void MainWindow::tellWhoseProfile()
{
    // Only while it is still true, and once.
    const QString notice = root()->profileNotice();
    if (m_profileNoticeTold || notice.isEmpty())
        return;
    m_profileNoticeTold = true;
    qWarning().noquote() << "The profile folder" << ProfileOwner::folder()
                         << "belongs to another account, and the bus keeps this one out";
    root()->prompts().warning(this, tr("Папка настроек"), notice);
}

void MainWindow::frStateGlobalReceiveHandler(FrStateCommandAnswer state)
{
    m_modeLabel->setText(QStringLiteral("ККТ: %1").arg(frModeName(state.state().mode())));
}

void MainWindow::frConnectionPasswordErrorHandler()
{
    m_modeLabel->setText(QStringLiteral("ККТ: Неверный пароль!!!"));
}

void MainWindow::needShowFrRs232SettingsHandler()
{
    ui->mainTabs->setCurrentWidget(ui->pageServiceMode);
}

void MainWindow::on_actFirmwareTest_triggered()
{
    // A window of its own, gone when it closes.
    TestFirmvareDialog dialog;
    root()->prompts().dialog(&dialog);
}

void MainWindow::checkRecieved()
{
    ui->tbCheck->setChecked(true);
    ui->mainTabs->setCurrentIndex(CheckPage);
}

void MainWindow::on_mainTabs_currentChanged(int)
{
    if (ui->mainTabs->currentWidget() == ui->pageFiscal
        && root()->commandsController()->isConnected())
        ui->pageFiscal->reload();
}

void MainWindow::on_serviceModTabs_currentChanged(int)
{
    const QWidget *tab = ui->serviceModTabs->currentWidget();
    const bool stateTab = tab == ui->tabServiceFrState;
    ui->pbServiceModeReload->setVisible(!stateTab);
    ui->pbServiceModSave->setVisible(!stateTab);
    if (tab == ui->tabServiceNetwork)
        ui->tabServiceNetwork->reloadUntyped();
    showConnectionPassword();
}

void MainWindow::showConnectionPassword()
{
    ui->lePassword->setText(FrPortSettings().connPassword());
}

void MainWindow::on_pbServiceModeReload_clicked()
{
    const QWidget *tab = ui->serviceModTabs->currentWidget();
    if (!TypedEdits::mayReload(tab, this))
        return;
    if (tab == ui->tabServiceModeCommon)
        ui->wgtServiceCommon->load();
    else if (tab == ui->tabServiceNetwork)
        ui->tabServiceNetwork->reload();
}

void MainWindow::on_pbServiceModSave_clicked()
{
    const QWidget *tab = ui->serviceModTabs->currentWidget();
    if (tab == ui->tabServiceModeCommon)
        ui->wgtServiceCommon->save();
    else if (tab == ui->tabServiceNetwork)
        ui->tabServiceNetwork->save();
}
