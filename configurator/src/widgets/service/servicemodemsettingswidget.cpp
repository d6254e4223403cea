/*
 * Reads and writes the modem's access values in steps driven by the register's answers. reload()
 * and save() note the operation in m_state and ask for the programming mode, and frModeChanged()
 * starts the reading or writing when it arrives. Answers are matched to their cells by task id. A
 * save ends with the save timer: saveTimeout() warns about cells still pending and says nothing
 * when there are none.
 */
#include "widgets/service/servicemodemsettingswidget.h"
#include "ui_servicemodemsettingswidget.h"

#include "frcfgroot.h"
#include "protocol/frdataanswer.h"
#include "ui/uiprompts.h"
#include "widgets/service/networkcells.h"

#include "vornframe/frprotocol.h"

#include <QTextCodec>

using namespace NetworkCells;

namespace {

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
    // Set before the request, since the mode change itself does not tell whether a read or a save
    // asked for it.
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
    if (mode != FrMode::Programming)
        return;
    if (m_state == Reading)
        startReading();
    else if (m_state == Saving)
        writeSettings();
}

void Servicemodemsettingswidget::startReading()
{
    root()->showWaitWidget(tr("Чтение настроек модема"));
    // Cleared before the new reads are queued; clearing afterwards would lose track of them.
    clearPendingReads();
    for (WirelessRow row : {AccessPoint, UserName, Password})
        readCell(wirelessCell(row));
    readCell(networkCell(NetInterface));
}

void Servicemodemsettingswidget::frCommandAnswerHandler(quint8 cmdCode, quint8 tid, QByteArray ba)
{
    if (cmdCode == FrCommand::WriteTableCell) {
        takeWrite(tid, ba);
        return;
    }
    DeviceTableCell cell;
    if (cmdCode != FrCommand::ReadTableCell || !takeRead(tid, cell))
        return;
    const QString text = cp866Decoder()->toUnicode(FrDataAnswer(ba).data());
    // The table is checked before the row, because the interface cell lies outside the wireless
    // table and its row says nothing about the access values. Only the exact text "modem" ticks
    // the box.
    if (cell.table == TypeAndModesTable)
        ui->cbUseModemConnectionAsSystem->setChecked(text == Modem);
    else if (cell.row == AccessPoint)
        ui->leAon->setText(text);
    else if (cell.row == UserName)
        ui->leUsername->setText(text);
    else
        ui->lePwd->setText(text);
}

void Servicemodemsettingswidget::writeSettings()
{
    root()->showWaitWidget(tr("Сохранение настроек модема..."));
    // Writes left from an earlier save would otherwise be reported as failures of this one.
    clearPendingWrites();
    QTextEncoder *encoder = cp866Encoder();
    writeCell(wirelessCell(AccessPoint), encoder->fromUnicode(ui->leAon->text()), false);
    writeCell(wirelessCell(UserName), encoder->fromUnicode(ui->leUsername->text()), false);
    writeCell(wirelessCell(Password), encoder->fromUnicode(ui->lePwd->text()), false);
    writeCell(networkCell(NetInterface), encoder->fromUnicode(Modem), false);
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
