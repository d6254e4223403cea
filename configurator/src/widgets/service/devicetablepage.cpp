/*
 * Keeps account of table cells that were asked for or sent, keyed by task number, until their
 * answers come. readCell() and writeCell() queue a command and add its cell; takeRead() and
 * takeWrite() match an answer by its task and restart the timer of that phase. When the read timer
 * runs out, readTimeout() asks again for what is left, while the end of the write phase is left to
 * the derived page. A failed link empties both maps.
 */
#include "widgets/service/devicetablepage.h"

#include "frcfgroot.h"
#include "protocol/frcommandscontroller.h"
#include "ui/uiprompts.h"
#include "ventrixtimings.h"

#include "vornframe/frprotocol.h"

#include <QDebug>
#include <QStringList>

namespace {

// The size is tested first because at() must not be called past the end; an empty or one-byte
// answer thus counts as a refusal.
bool accepted(const QByteArray &answer)
{
    return answer.size() >= 2 && answer.at(0) == FrResult::ResultMarker && answer.at(1) == 0;
}

QMap<int, int> numbersByTask(const QMap<quint8, DeviceTableCell> &cells)
{
    QMap<int, int> numbers;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        numbers.insert(it.key(), it.value().number);
    return numbers;
}

} // namespace

DeviceTablePage::DeviceTablePage(QWidget *parent)
    : WaitCommandWidget(parent)
{
    // Single-shot timers let start() push the end of a phase back with each answer, so each runs
    // out once, after the answers stop.
    m_readTimer.setSingleShot(true);
    m_saveTimer.setSingleShot(true);
    connect(&m_readTimer, &QTimer::timeout, this, &DeviceTablePage::readTimeout);
}

void DeviceTablePage::enterProgrammingMode()
{
    root()->showWaitWidget(tr("Перевод ККТ в режим программирования"));
    changeFrMode(FrMode::Programming);
}

bool DeviceTablePage::modeChangeSucceeded(bool error)
{
    root()->closeWaitWidget();
    if (error)
        root()->prompts().warning(this, tr("Внимание"),
                                  tr("Не удалось перевести ККТ в режим программирования"));
    return !error;
}

void DeviceTablePage::readCell(const DeviceTableCell &cell)
{
    // The timer is not started here: the first answered read starts it, unless the page does so
    // through readTimer().
    const quint8 tid = commandsController()->sendFrReadTableCell(cell.table, cell.row, cell.field);
    addWaitTid(tid, FrCommand::ReadTableCell);
    m_pendingReads.insert(tid, cell);
}

void DeviceTablePage::writeCell(const DeviceTableCell &cell, const QByteArray &value,
                                bool zeroByteIfNullData)
{
    const quint8 tid = commandsController()->sendFrSaveTableCell(cell.table, cell.row, cell.field,
                                                                 value, zeroByteIfNullData);
    addWaitTid(tid, FrCommand::WriteTableCell);
    m_pendingWrites.insert(tid, cell);
}

bool DeviceTablePage::takeRead(quint8 tid, DeviceTableCell &cell)
{
    if (!m_pendingReads.contains(tid))
        return false;
    cell = m_pendingReads.take(tid);
    m_readTimer.start(VentrixTimings::current().phaseEndMs);
    return true;
}

bool DeviceTablePage::takeWrite(quint8 tid, const QByteArray &answer)
{
    if (!m_pendingWrites.contains(tid))
        return false;
    if (accepted(answer))
        m_pendingWrites.remove(tid);
    else
        qWarning() << "TABLE_CELL_NOT_WRITTEN" << m_pendingWrites.value(tid).number
                   << answer.toHex();
    m_saveTimer.start(VentrixTimings::current().phaseEndMs);
    return true;
}

QString DeviceTablePage::pendingWriteNumbers() const
{
    QStringList numbers;
    for (const DeviceTableCell &cell : m_pendingWrites)
        numbers << QString::number(cell.number);
    return numbers.join(QStringLiteral(", "));
}

// A refusal on the error channel ends a write as one on the answer channel does; without
// this a save whose every write was refused would never end. A read refused there stays
// pending and is asked for again when the read phase ends.
void DeviceTablePage::frCommandErrorHandler(quint8 cmdCode, quint8 tid, QByteArray ba)
{
    if (cmdCode == FrCommand::WriteTableCell)
        takeWrite(tid, ba);
}

void DeviceTablePage::frLinkFailedHandler()
{
    // With the timers stopped and the maps empty, no phase ends later, and a late answer finds no
    // task to match.
    m_readTimer.stop();
    m_saveTimer.stop();
    m_pendingReads.clear();
    m_pendingWrites.clear();
}

void DeviceTablePage::readTimeout()
{
    root()->closeWaitWidget();
    m_readTimer.stop();
    if (m_pendingReads.isEmpty())
        return;
    qWarning() << "NOT_RECEIVED_OFD_PARAMS" << numbersByTask(m_pendingReads);
    // The cells are copied and the map is cleared before sending, because readCell() inserts into
    // the same map under new task numbers. A cell asked for as task 5 may return as task 9; left
    // in place, the entry for 5 would be asked for again in the next round.
    const QList<DeviceTableCell> cells = m_pendingReads.values();
    m_pendingReads.clear();
    for (const DeviceTableCell &cell : cells)
        readCell(cell);
}
