/*
 * Moves the network settings between the form and the register's table cells in asynchronous steps
 * steered by m_state. reload() and save() only note what is wanted and ask for the programming
 * mode; frModeChanged() starts the work once that mode is reported. A read has two stages, because
 * the answer for the interface cell decides which further cells are asked for. A save queues its
 * writes and is judged when the save timer fires: cells still pending are reported, otherwise the
 * select mode is requested, and success is told when that mode arrives.
 */
#include "widgets/service/serviceethernetsettingswidget.h"
#include "ui_serviceethernetsettingswidget.h"

#include "frcfgroot.h"
#include "protocol/byteorder.h"
#include "protocol/frcommandscontroller.h"
#include "protocol/frdataanswer.h"
#include "ui/uiprompts.h"
#include "widgets/service/ipv4text.h"
#include "widgets/service/networkcells.h"

#include "qtkit/bcd.h"
#include "vornframe/frprotocol.h"

#include <QDebug>
#include <QHostAddress>
#include <QStringList>
#include <QTextCodec>

using namespace NetworkCells;

namespace {

const QString Ethernet = QStringLiteral("eth0");
const QString Gsm = QStringLiteral("gsm");
constexpr int MacSize = 6;

QString macText(const QByteArray &bytes)
{
    QStringList parts;
    // The cast keeps bytes from 0x80 up from becoming negative where char is signed: 0xFF gives
    // "ff".
    for (char byte : bytes)
        parts << QString::number(quint8(byte), 16);
    return parts.join(QLatin1Char(':'));
}

} // namespace

ServiceEthernetSettingsWidget::ServiceEthernetSettingsWidget(QWidget *parent)
    : DeviceTablePage(parent)
    , ui(new Ui::ServiceEthernetSettingsWidget)
{
    // setupUi() connects the on_..._currentIndexChanged slots by their names, so they are in force
    // while the boxes are filled below. Renaming a slot or its box breaks that link without a
    // compile error.
    ui->setupUi(this);
    // The item data, not the label, is written to the register and compared with its answer: the
    // entry labelled "modem" stands for "gsm".
    ui->cbInterface->addItem(QStringLiteral("eth0"), Ethernet);
    ui->cbInterface->addItem(QStringLiteral("modem"), Gsm);
    // The data tells whether DHCP is used, so isStatic() is its negation. The dynamic entry has to
    // stay first, as the interface slot selects it by index 0.
    ui->cbEthernetIPType->addItem(tr("Динамический"), true);
    ui->cbEthernetIPType->addItem(tr("Статический"), false);
    connect(&saveTimer(), &QTimer::timeout, this, &ServiceEthernetSettingsWidget::saveTimeout);
}

ServiceEthernetSettingsWidget::~ServiceEthernetSettingsWidget()
{
    delete ui;
}

void ServiceEthernetSettingsWidget::reload()
{
    // Set before the mode is requested, because frModeChanged() decides by the state what the
    // programming mode was wanted for.
    m_state = ReadRequested;
    enterProgrammingMode();
}

void ServiceEthernetSettingsWidget::save()
{
    // Checked before the mode change, so a bad address leaves both the register's mode and m_state
    // as they were.
    if (!addressesValid())
        return;
    m_state = Saving;
    enterProgrammingMode();
}

void ServiceEthernetSettingsWidget::frModeChanged(quint8 mode, bool error, quint8 code)
{
    DeviceTablePage::frModeChanged(mode, error, code);
    if (!modeChangeSucceeded(error))
        return;
    if (m_state == ReadRequested && mode == FrMode::Programming) {
        // Moving on at once keeps a repeated report of the programming mode from starting the same
        // read twice.
        m_state = ReadingInterface;
        root()->showWaitWidget(tr("Чтение настроек сети"));
        // Tracked by its own task id instead of through readCell(), since its answer is not just
        // shown but selects the cells to read next.
        m_interfaceTid
                = commandsController()->sendFrReadTableCell(TypeAndModesTable, 1, NetInterface);
        addWaitTid(m_interfaceTid, FrCommand::ReadTableCell);
    } else if (m_state == Saving && mode == FrMode::Programming) {
        writeSettings();
    } else if (m_state == Applying && mode == FrMode::Select) {
        m_state = Idle;
        root()->prompts().information(this, tr("Инфо"), tr("Настройки сохранены"));
    }
}

void ServiceEthernetSettingsWidget::frCommandAnswerHandler(quint8 cmdCode, quint8 tid,
                                                           QByteArray ba)
{
    // Write answers are taken in any state; the outcome of the save is judged only in
    // saveTimeout().
    if (cmdCode == FrCommand::WriteTableCell) {
        takeWrite(tid, ba);
        return;
    }
    if (cmdCode != FrCommand::ReadTableCell)
        return;
    DeviceTableCell cell;
    // An answer counts only in the stage that asked for it, and the cell is used only after
    // takeRead() has accepted the task id.
    if (m_state == ReadingInterface && tid == m_interfaceTid)
        interfaceRead(ba);
    else if (m_state == ReadingCells && takeRead(tid, cell))
        applyRead(cell, FrDataAnswer(ba).data());
}

void ServiceEthernetSettingsWidget::interfaceRead(const QByteArray &answer)
{
    m_interfaceTid = 0;
    // Only an exact match counts: anything else the register holds is taken for Ethernet.
    const int index
            = ui->cbInterface->findData(cp866Decoder()->toUnicode(FrDataAnswer(answer).data()));
    // findData() gives -1 when nothing matches, and qMax() turns that into 0, the Ethernet entry.
    // With -1 the box would have no selection and isEthernet() would be false.
    ui->cbInterface->setCurrentIndex(qMax(index, 0));

    m_state = ReadingCells;
    clearPendingReads();
    // isEthernet() looks at the box, so the selection above has to be made before the cells are
    // chosen.
    if (isEthernet()) {
        for (Field field : {IpAddress, NetMask, Gateway, DhcpUsed, MacAddress})
            readCell(networkCell(field));
    } else {
        for (WirelessRow row : {AccessPoint, UserName, Password})
            readCell(wirelessCell(row));
    }
    readCell(networkCell(TcpPort));
}

void ServiceEthernetSettingsWidget::applyRead(const DeviceTableCell &cell, const QByteArray &value)
{
    // Wireless cells are told apart by row and the others by field, so the table has to be checked
    // before the switch on the field.
    if (cell.table == WirelessTable) {
        const QString text = cp866Decoder()->toUnicode(value);
        if (cell.row == AccessPoint)
            ui->wgtModemSettings->setApn(text);
        else if (cell.row == UserName)
            ui->wgtModemSettings->setUserName(text);
        else
            ui->wgtModemSettings->setPassword(text);
        return;
    }
    switch (cell.field) {
    case IpAddress:
        ui->wgEthernetStaticAdressBox->setIp(bytesToIp(value));
        break;
    case NetMask:
        ui->wgEthernetStaticAdressBox->setMask(bytesToIp(value));
        break;
    case Gateway:
        ui->wgEthernetStaticAdressBox->setGateway(bytesToIp(value));
        break;
    case DhcpUsed:
        // A first byte of 1 selects the dynamic entry and any other value the static one. An empty
        // answer has no byte to look at and leaves the box unchanged.
        if (!value.isEmpty())
            ui->cbEthernetIPType->setCurrentIndex(ui->cbEthernetIPType->findData(value.at(0) == 1));
        break;
    case MacAddress:
        if (value.size() == MacSize)
            ui->wgEthernetStaticAdressBox->setMac(macText(value));
        break;
    case TcpPort: {
        if (value.isEmpty())
            break;
        bool ok = false;
        const quint64 port = qtkit::BCD::bcd2int(value, &ok);
        // Compared as quint64 before it is narrowed to int. setValue() would clamp a larger number
        // to the maximum and show a port the register does not hold, so such a value is logged
        // instead.
        if (ok && port <= quint64(ui->sbPort->maximum()))
            ui->sbPort->setValue(int(port));
        else
            qWarning() << "PORT_CELL_NOT_A_PORT" << value.toHex();
        break;
    }
    default:
        break;
    }
}

void ServiceEthernetSettingsWidget::writeSettings()
{
    // The fields may have changed while the register changed its mode.
    if (!addressesValid())
        return;
    root()->showWaitWidget(tr("Сохранение настроек..."));
    // saveTimeout() takes every pending write for a failure, so those of an earlier save must be
    // gone before new ones are queued.
    clearPendingWrites();
    writeCell(networkCell(NetInterface), encode(ui->cbInterface->currentData().toString()), false);
    writeCell(networkCell(TcpPort), qtkit::BCD::int2bcd(quint64(ui->sbPort->value()), 2), false);
    if (!isEthernet()) {
        writeCell(wirelessCell(AccessPoint), encode(ui->wgtModemSettings->apn()), false);
        writeCell(wirelessCell(UserName), encode(ui->wgtModemSettings->userName()), true);
        writeCell(wirelessCell(Password), encode(ui->wgtModemSettings->password()), true);
        return;
    }
    // The same coding as applyRead() expects: 0 for a static address, 1 for a dynamic one. The
    // address cells are written only for a static address and otherwise keep what the register
    // has.
    writeCell(networkCell(DhcpUsed), QByteArray(1, isStatic() ? 0 : 1), false);
    if (isStatic()) {
        writeCell(networkCell(IpAddress), ipToBytes(ui->wgEthernetStaticAdressBox->ip()), false);
        writeCell(networkCell(Gateway), ipToBytes(ui->wgEthernetStaticAdressBox->gateway()), false);
        writeCell(networkCell(NetMask), ipToBytes(ui->wgEthernetStaticAdressBox->mask()), false);
    }
}

bool ServiceEthernetSettingsWidget::addressesValid()
{
    if (!isEthernet() || !isStatic())
        return true;
    const StaticAddressSettingsWidget *box = ui->wgEthernetStaticAdressBox;
    for (const QString &address : {box->ip(), box->gateway(), box->mask()}) {
        // An empty field is allowed: ipToBytes() writes it as the number 0, and bytesToIp() shows
        // that as an empty text again.
        if (!address.isEmpty() && !ipv4FromText(address)) {
            root()->closeWaitWidget();
            root()->prompts().warning(
                    this, tr("Внимание"),
                    tr("Неверный адрес: %1. Укажите адрес вида 192.168.0.1").arg(address));
            return false;
        }
    }
    return true;
}

void ServiceEthernetSettingsWidget::saveTimeout()
{
    root()->closeWaitWidget();
    // Stopped so that the timer cannot fire again for the same save.
    saveTimer().stop();
    if (hasPendingWrites()) {
        root()->prompts().warning(this, tr("Внимание"),
                                  tr("При сохранении настроек произошла ошибка. Не удалось "
                                     "сохранить следующие колонки: %1")
                                          .arg(pendingWriteNumbers()));
        return;
    }
    root()->showWaitWidget(tr("Применение настроек"));
    // frModeChanged() reports success only when the select mode arrives in this state, so it is
    // set before the request.
    m_state = Applying;
    changeFrMode(FrMode::Select);
}

void ServiceEthernetSettingsWidget::frForceStopAllHandler()
{
    // A running timer is the sign of an operation under way; with neither timer active the stop
    // passes without a message.
    if (readTimer().isActive()) {
        root()->closeWaitWidget();
        readTimer().stop();
        root()->prompts().warning(this, tr("Внимание"),
                                  tr("Чтение таблицы отменено. Буффер остановлен"));
    }
    if (saveTimer().isActive()) {
        root()->closeWaitWidget();
        saveTimer().stop();
        root()->prompts().warning(this, tr("Внимание"),
                                  tr("Запись таблицы отменена. Буффер остановлен"));
    }
}

void ServiceEthernetSettingsWidget::on_cbEthernetIPType_currentIndexChanged(int)
{
    updateStaticAddressVisibility();
}

void ServiceEthernetSettingsWidget::on_cbInterface_currentIndexChanged(int)
{
    updateStaticAddressVisibility();
    const bool ethernet = isEthernet();
    ui->wgtModemSettings->setVisible(!ethernet);
    // Index 0 is the dynamic entry, and the disabled box then holds it for the modem. Switching
    // back to Ethernet keeps it until the user or a read selects the static one.
    if (!ethernet)
        ui->cbEthernetIPType->setCurrentIndex(0);
    ui->cbEthernetIPType->setEnabled(ethernet);
}

void ServiceEthernetSettingsWidget::updateStaticAddressVisibility()
{
    ui->wgEthernetStaticAdressBox->setVisible(isEthernet() && isStatic());
}

bool ServiceEthernetSettingsWidget::isEthernet() const
{
    return ui->cbInterface->currentData().toString() == Ethernet;
}

bool ServiceEthernetSettingsWidget::isStatic() const
{
    return !ui->cbEthernetIPType->currentData().toBool();
}

QByteArray ServiceEthernetSettingsWidget::encode(const QString &text) const
{
    return cp866Encoder()->fromUnicode(text);
}

QByteArray ServiceEthernetSettingsWidget::ipToBytes(const QString &text)
{
    return uint32ToBytes(ipv4FromText(text).value_or(0), 1);
}

QString ServiceEthernetSettingsWidget::bytesToIp(const QByteArray &bytes)
{
    if (bytes.size() < 4 || bytes.at(0) == 0)
        return QString();
    return QHostAddress(bytesToUInt32(bytes.left(4), 1)).toString();
}
