/*
 * Carries the serial line's settings between the embedded form and FrPortSettings, and turns the
 * page's actions into register commands. Clearing the buffer, asking for the state and leaving the
 * mode are all handed to withLink as lambdas. Only the mode exit passes the id of its command on
 * to addWaitTid, and frCommandAnswerHandler tells the user how that command ended.
 */
#include "ui/frrs232settingswidget.h"
#include "ui_frrs232settingswidget.h"

#include "frcfgroot.h"
#include "protocol/frcommandscontroller.h"
#include "protocol/frsimpleanswer.h"
#include "settings/frportsettings.h"
#include "ui/uiprompts.h"

#include "vornframe/frprotocol.h"

namespace {

constexpr int ResultAnswerSize = 3;

} // namespace

FrRs232SettingsWidget::FrRs232SettingsWidget(QWidget *parent)
    : WaitCommandWidget(parent)
    , ui(new Ui::FrRs232SettingsWidget)
{
    ui->setupUi(this);
}

FrRs232SettingsWidget::~FrRs232SettingsWidget()
{
    delete ui;
}

void FrRs232SettingsWidget::save(bool showMessage)
{
    // A failed store returns here, so the warning appears even with showMessage false and is never
    // followed by the confirmation.
    if (!FrPortSettings().setRs232Settings(ui->wgtPortSettings->settings())) {
        root()->prompts().warning(this, tr("Warning"), tr("Port settings could not be saved"));
        return;
    }
    if (showMessage)
        root()->prompts().information(this, tr("Info"), tr("Port settings saved"));
}

void FrRs232SettingsWidget::load()
{
    ui->wgtPortSettings->setSettings(FrPortSettings().rs232Settings());
}

void FrRs232SettingsWidget::on_pbRs232ConnectionTest_clicked()
{
    Q_EMIT needTestConnection();
}

void FrRs232SettingsWidget::on_pbClearFrBuffer_clicked()
{
    withLink([] { commandsController()->sendClearBufferCommand(); });
}

void FrRs232SettingsWidget::on_pbGetState_clicked()
{
    withLink([] { commandsController()->sendGetFrStateCommand(true); });
}

void FrRs232SettingsWidget::on_pbSetSelectMode_clicked()
{
    withLink([this] {
        addWaitTid(commandsController()->sendModeExitCommand(), FrCommand::ExitMode);
    });
}

void FrRs232SettingsWidget::frCommandAnswerHandler(quint8 cmd, quint8, QByteArray ba)
{
    // The mode exit is the one command whose answer this page reports.
    if (cmd != FrCommand::ExitMode)
        return;
    // Code 0 means success; any other goes into the warning, so code 5 ends it with "error 5".
    const quint8 code = FrSimpleAnswer(ba, ResultAnswerSize).code();
    if (code == 0)
        root()->prompts().information(this, tr("Information"), tr("KKT set to SELECT MODE"));
    else
        root()->prompts().warning(this, tr("Warning"),
                                  tr("KKT set to SELECT MODE error %1").arg(code));
}
