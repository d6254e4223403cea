/*
 * Drives the strip by two kinds of request to one ServiceControlThread: state reads and user
 * actions. A read ends in stateRead(), which stores the state, redraws the strip and arms the next
 * poll; an action ends in actionEnded(), which tells the user and asks for a fresh read. The flags
 * m_reading and m_acting keep each kind to one at a time and decide who restarts the single-shot
 * timer, so each path that ends must leave either a read under way or the timer running.
 * Everything visible is derived in showState() from the stored members.
 */
#include "widgets/localservices/servicescontrolwidget.h"
#include "ui_servicescontrolwidget.h"

#include "frcfgroot.h"
#include "settings/profileowner.h"
#include "ui/uiprompts.h"
#include "ventrixtimings.h"
#include "widgets/localservices/servicebuttonreasons.h"
#include "widgets/localservices/serviceinstallreason.h"
#include "widgets/localservices/servicesmanagerrestart.h"

#include "qtsolutions/qtservicecontroller.h"
#include "qtsolutions/servicecontrolthread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTextDocumentFragment>
#include <QTimer>

namespace {
// The services manager's program beside the configurator; on Linux the stand-in of
// configurator/svcwarden, which installs itself as a systemd unit.
#ifdef Q_OS_WIN
const QString ProgramFile = QStringLiteral("svcwarden.exe");
#else
const QString ProgramFile = QStringLiteral("svcwarden");
#endif

QString programPath()
{
    // The folder of the running executable, not the current directory, so the result does not
    // depend on where the configurator was started from.
    return QStringLiteral("%1/%2").arg(QCoreApplication::applicationDirPath(), ProgramFile);
}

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
    m_service = std::make_unique<ServiceControlThread>(ServicesManagerRestart::SERVICE_NAME,
                                                       ServicesManagerRestart::presenceFolder());
    connect(m_pollTimer, &QTimer::timeout, this, &ServicesControlWidget::checkServiceState);
    m_pollTimer->setInterval(VentrixTimings::current().servicesPollMs);
    // Single-shot, so the next poll is armed only once an answer has been handled: a manager that
    // takes five seconds to answer gets no queue of reads behind it.
    m_pollTimer->setSingleShot(true);
    // Nothing is offered before the manager has told its state.
    for (QToolButton *button : {ui->tbInstall, ui->tbRun, ui->tbStop, ui->tbUninstall}) {
        // Besides the buttons' first look, this covers the time until the first stateRead(), when
        // the members still hold their defaults and not a known state.
        button->setEnabled(false);
        // A greyed button's tip adds why; the form's may be rich text.
        m_toolTips.insert(button, QTextDocumentFragment::fromHtml(button->toolTip()).toPlainText());
    }
    ui->lbState->hide();
    // The first read starts at once instead of one poll interval later; its end arms the timer.
    checkServiceState();
}

ServicesControlWidget::~ServicesControlWidget()
{
    // Before the form: an answer still on its way must find nothing to update.
    m_service.reset();
    delete ui;
}

bool ServicesControlWidget::isServiceRunning() const
{
    // The lamp and the started() signal both go by this, so a svcwarden outside the system's
    // manager counts as running for listeners too.
    return m_running || m_runningOutside;
}

void ServicesControlWidget::registreService()
{
    // Captured by value: the action runs in the controller's thread and must not reach into the
    // widget.
    const QString path = programPath();
    runAction(
            [path](QtServiceController &controller) -> Result {
                // Asked again at the moment of acting, since the state the button was offered for
                // may be a whole poll interval old. The other actions check in the same way.
                if (controller.isInstalled())
                    return {Outcome::NotApplicable};
                const ServiceInstallResult installed
                        = QtServiceController::install(path, QString(), QString());
                // The reason is worked out on success too, where it is an empty string and
                // actionEnded() does not look at it.
                return result(installed.installed(), ServiceInstallReason::text(installed, path));
            },
            tr("Service was registered successfully!"), tr("Service can't be registered!"));
}

void ServicesControlWidget::unregistreService()
{
    runAction(
            [](QtServiceController &controller) -> Result {
                if (!controller.isInstalled())
                    return {Outcome::NotApplicable};
                return result(controller.uninstall());
            },
            tr("Service was unregistered successfully!"), tr("Service can't be unregistered!"));
}

void ServicesControlWidget::startService()
{
    // Comes before the start is handed to the thread, so slots connected directly have finished by
    // then. It is emitted even if the start then turns out not to apply.
    Q_EMIT beforeStarting();
    runAction(
            [](QtServiceController &controller) -> Result {
                // A second svcwarden on the same queue is the last thing wanted.
                if (!controller.isInstalled() || controller.isRunning() || controller.isPresent())
                    return {Outcome::NotApplicable};
                return result(controller.start());
            },
            tr("Service was started successfully!"), tr("Service can't be started!"));
}

void ServicesControlWidget::stopService()
{
    runAction(
            [](QtServiceController &controller) -> Result {
                if (!controller.isInstalled() || !controller.isRunning())
                    return {Outcome::NotApplicable};
                return result(controller.stop());
            },
            tr("Service was stopped successfully!"), tr("Service can't be stoped!"));
}

void ServicesControlWidget::checkServiceState()
{
    // A check may also be asked for outside the poll, so a pending timeout is dropped; stateRead()
    // arms a new one.
    m_pollTimer->stop();
    if (m_reading) {
        // No second read is queued. However many checks are asked for meanwhile, one more read
        // follows the current one.
        m_readAgain = true;
        return;
    }
    m_reading = true;
    m_service->run([](QtServiceController &controller) { return controller.status(); },
                   [this](const QtServiceController::Status &status) {
                       stateRead(status.installed, status.running, status.runningOutside,
                                 status.failure);
                   });
}

ServicesControlWidget::Result ServicesControlWidget::result(bool done, const QString &reason)
{
    return {done ? Outcome::Done : Outcome::Failed, reason};
}

void ServicesControlWidget::runAction(const Action &action, const QString &doneText,
                                      const QString &failedText)
{
    // The buttons are disabled meanwhile; a release that was on its way does nothing.
    if (m_acting)
        return;
    m_acting = true;
    // No poll starts during an action. A read already under way still ends in stateRead(), which
    // leaves the timer alone while m_acting is set.
    m_pollTimer->stop();
    // Redrawn after m_acting is set, which is what greys all four buttons.
    showState();
    // The texts are captured by value because the callback outlives this call and its reference
    // parameters.
    m_service->run(action, [this, doneText, failedText](const Result &ended) {
        actionEnded(ended, doneText, failedText);
    });
}

void ServicesControlWidget::actionEnded(const Result &ended, const QString &doneText,
                                        const QString &failedText)
{
    // Cleared before either path goes on, since offer() and stateRead() both test it. After a
    // finished or failed action the buttons stay greyed until a read redraws them.
    m_acting = false;
    // Pressed in a state in which it did not apply: nothing, not even a state check. The
    // buttons are as before; the next poll brings them in line.
    if (ended.outcome == Outcome::NotApplicable) {
        showState();
        // With a read under way, its stateRead() arms the timer, now that m_acting is clear;
        // otherwise nobody else would, and polling would stop.
        if (!m_reading)
            m_pollTimer->start();
        return;
    }
    UiPrompts &prompts = RootSingleton<FrCfgRoot>::instance()->prompts();
    if (ended.outcome == Outcome::Done)
        prompts.information(this, tr("Service message"), doneText);
    else if (ended.reason.isEmpty())
        prompts.critical(this, tr("Service Error"), failedText);
    else
        prompts.critical(this, tr("Service Error"), failedText + QLatin1Char('\n') + ended.reason);
    checkServiceState();
}

void ServicesControlWidget::stateRead(bool installed, bool running, bool runningOutside,
                                      const QString &failure)
{
    m_reading = false;
    // The answer may predate the action that asked for the new check, so it is dropped whole: no
    // redraw, no signal. m_reading is already clear, so the call below starts a real read.
    if (m_readAgain) {
        m_readAgain = false;
        checkServiceState();
        return;
    }
    // Must come before showState(), which takes "unknown" from the m_readFailure set here.
    logReadOutcome(failure);
    m_installed = installed;
    m_running = running;
    m_runningOutside = runningOutside;
    m_presenceHidden = ProfileOwner::belongsToAnother();
    showState();
    // Emitted for each answer that is kept, changed or not, so listeners have to bear repeats.
    Q_EMIT started(isServiceRunning());
    // After an action its end asks for the next check.
    if (!m_acting)
        m_pollTimer->start();
}

void ServicesControlWidget::logReadOutcome(const QString &failure)
{
    // Only a change is logged: ten polls failing with the same text give one warning, and the
    // first good read after them gives one info line. A different failure text is logged anew.
    if (failure == m_readFailure)
        return;
    if (failure.isEmpty())
        qInfo().noquote() << "The state of the service" << ServicesManagerRestart::SERVICE_NAME
                          << "is read again";
    else
        qWarning().noquote() << "The state of the service" << ServicesManagerRestart::SERVICE_NAME
                             << "cannot be read:" << failure;
    m_readFailure = failure;
}

void ServicesControlWidget::showState()
{
    ServiceButtonReasons::State state;
    state.installed = m_installed;
    state.running = m_running;
    state.runningOutside = m_runningOutside;
    state.unknown = !m_readFailure.isEmpty();
    state.presenceHidden = m_presenceHidden;
    state.administrator = ServiceButtonReasons::runsAsAdministrator();
    const ServiceButtonReasons reasons(state, programPath());
    offer(ui->tbInstall, reasons.install());
    offer(ui->tbUninstall, reasons.uninstall());
    offer(ui->tbRun, reasons.run());
    offer(ui->tbStop, reasons.stop());
    const QString line = reasons.line();
    ui->lbState->setText(line);
    ui->lbState->setVisible(!line.isEmpty());
    const QIcon green(QStringLiteral(":/icons/greenled.png"));
    const QIcon red(QStringLiteral(":/icons/redled.png"));
    if (isServiceRunning()) {
        ui->tbLed->setIcon(green);
    } else if (m_presenceHidden) {
        // Neither lit nor out.
        QIcon grey;
        // The greyed pixmaps are stored as the new icon's normal ones, so the lamp looks grey
        // without being disabled. Each size is carried over.
        for (const QSize &size : red.availableSizes())
            grey.addPixmap(red.pixmap(size, QIcon::Disabled));
        ui->tbLed->setIcon(grey);
    } else {
        ui->tbLed->setIcon(red);
    }
}

void ServicesControlWidget::offer(QToolButton *button, const QString &reason)
{
    // While an action runs every button waits for it, whatever the state.
    button->setEnabled(!m_acting && reason.isEmpty());
    // Built from the saved form text each time; appending to the button's current tip would add
    // the reason again with each poll.
    const QString tip = m_toolTips.value(button);
    button->setToolTip(reason.isEmpty() ? tip : tip + QLatin1Char('\n') + reason);
}
