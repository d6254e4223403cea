#include "widgets/service/testconnectionbutton.h"
#include "ui_testconnectionbutton.h"

#include "frcfgroot.h"
#include "protocol/frcommandscontroller.h"
#include "protocol/frtypeanswer.h"
#include "ui/uiprompts.h"

#include "vornframe/frprotocol.h"

#include <QTextCodec>

TestConnectionButton::TestConnectionButton(QWidget *parent)
    : WaitCommandWidget(parent)
    , ui(new Ui::TestConnectionButton)
{
    ui->setupUi(this);
}

TestConnectionButton::~TestConnectionButton()
{
    delete ui;
}

void TestConnectionButton::on_pushButton_clicked()
{
    changeFrMode(FrMode::Select);
}

// A failed change still asks: the register may answer the device type in any mode.
void TestConnectionButton::frModeChanged(quint8 mode, bool error, quint8 code)
{
    WaitCommandWidget::frModeChanged(mode, error, code);
    root()->closeWaitWidget();
    if (mode == FrMode::Select)
        addWaitTid(commandsController()->sendGetFrDeviceTypeCommand());
}

void TestConnectionButton::frCommandAnswerHandler(quint8 cmdCode, quint8, QByteArray ba)
{
    if (cmdCode != FrCommand::DeviceType)
        return;
    root()->closeWaitWidget();
    const QString name = cp866Decoder()->toUnicode(FrTypeAnswer(ba).name());
    // Without a parent: the box must show also when the button sits in a modal dialog.
    root()->prompts().information(nullptr, tr("Результат"), tr("Найдено устройство: %1").arg(name));
}
