#include "widgets/service/servicemodemsettingswidget.h"
#include "ui_servicemodemsettingswidget.h"

#include "frcfgroot.h"
#include "protocol/frdataanswer.h"
#include "ui/uiprompts.h"

#include <QTextCodec>

namespace {

const DeviceTableCell AccessPoint {17, 1, 1, 1};
const DeviceTableCell UserName {17, 2, 1, 2};
const DeviceTableCell Password {17, 3, 1, 3};
const DeviceTableCell NetInterface {2, 1, 111, 111};

const QString Modem = QStringLiteral("modem");

} // namespace

Servicemodemsettingswidget::Servicemodemsettingswidget(QWidget *parent)
    : DeviceTablePage(parent)
    , ui(new Ui::Servicemodemsettingswidget)
{
    connect(&saveTimer(), &QTimer::timeout, this, &Servicemodemsettingswidget::saveTimeout);
    ui->setupUi(this);
}

Servicemodemsettingswidget::~Servicemodemsettingswidget()
{
    delete ui;
}

void Servicemodemsettingswidget::reload()
{
    m_state = Reading;
    enterProgrammingMode();
}

void Servicemodemsettingswidget::save()
{
    m_state = Saving;
    enterProgrammingMode();
}

void Servicemodemsettingswidget::frModeChanged(quint8 mode, bool error, quint8 code)
{
    DeviceTablePage::frModeChanged(mode, error, code);
    if (!modeChangeSucceeded(error))
        return;
    if (mode != ProgrammingMode)
        return;
    if (m_state == Reading)
        startReading();
    else if (m_state == Saving)
        writeSettings();
}

void Servicemodemsettingswidget::startReading()
{
    root()->showWaitWidget(tr("Чтение настроек модема"), false);
    clearPendingReads();
    for (const DeviceTableCell &cell : {AccessPoint, UserName, Password, NetInterface})
        readCell(cell);
}

void Servicemodemsettingswidget::frCommandAnswerHandler(quint8 cmdCode, quint8 tid, QByteArray ba)
{
    if (cmdCode == WriteTableCell) {
        takeWrite(tid, ba);
        return;
    }
    DeviceTableCell cell;
    if (cmdCode != ReadTableCell || !takeRead(tid, cell))
        return;
    const QString text = cp866Decoder()->toUnicode(FrDataAnswer(ba).data());
    if (cell.table == NetInterface.table)
        ui->cbUseModemConnectionAsSystem->setChecked(text == Modem);
    else if (cell.row == AccessPoint.row)
        ui->leAon->setText(text);
    else if (cell.row == UserName.row)
        ui->leUsername->setText(text);
    else
        ui->lePwd->setText(text);
}

void Servicemodemsettingswidget::writeSettings()
{
    root()->showWaitWidget(tr("Сохранение настроек модема..."), false);
    clearPendingWrites();
    QTextEncoder *encoder = cp866Encoder();
    writeCell(AccessPoint, encoder->fromUnicode(ui->leAon->text()), false);
    writeCell(UserName, encoder->fromUnicode(ui->leUsername->text()), false);
    writeCell(Password, encoder->fromUnicode(ui->lePwd->text()), false);
    writeCell(NetInterface, encoder->fromUnicode(Modem), false);
}

void Servicemodemsettingswidget::saveTimeout()
{
    root()->closeWaitWidget();
    saveTimer().stop();
    if (hasPendingWrites())
        root()->prompts().warning(this, tr("Внимание"),
                                  tr("При сохранении настроек произошла ошибка. Не удалось "
                                     "сохранить следующие ряды: %1")
                                          .arg(pendingWriteNumbers()));
}
