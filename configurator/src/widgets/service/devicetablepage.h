#pragma once

#include "ui/waitcommandwidget.h"

#include <QMap>
#include <QTimer>

// A cell of the register's device tables, with the number by which a page names it.
struct DeviceTableCell
{
    quint8 table = 0;
    quint8 row = 0;
    quint8 field = 0;
    int number = 0;
};

// Base of the pages that read and write cells of the register's device tables, one command
// per cell. The register gives no sign that a batch is complete: a read or a write phase
// ends VentrixTimings::phaseEndMs after the last answer of its kind, and what is pending
// then has not been read or written. Pending reads are then asked for again.
//
// A write counts as done only when the register accepted it: a refusal, on either channel,
// keeps the cell among the pending writes, so that the page names it.
class DeviceTablePage : public WaitCommandWidget
{
    Q_OBJECT
public:
protected:
    explicit DeviceTablePage(QWidget *parent);

    // The cells are read and written in the programming mode; the wait box shows meanwhile.
    void enterProgrammingMode();
    // The first step of frModeChanged: the wait box goes and a failed change is told.
    // False after a failure.
    bool modeChangeSucceeded(bool error);

    void readCell(const DeviceTableCell &cell);
    void writeCell(const DeviceTableCell &cell, const QByteArray &value, bool zeroByteIfNullData);
    void clearPendingReads() { m_pendingReads.clear(); }
    void clearPendingWrites() { m_pendingWrites.clear(); }

    // Takes the pending read that a 0x46 answer belongs to and restarts the read phase;
    // false, touching nothing, for a task that is no pending read.
    bool takeRead(quint8 tid, DeviceTableCell &cell);
    // Takes the pending write that a 0x50 answer belongs to, unless the register refused it,
    // and restarts the write phase; false for a task that is no pending write.
    bool takeWrite(quint8 tid, const QByteArray &answer);

    bool hasPendingWrites() const { return !m_pendingWrites.isEmpty(); }
    // The numbers of the cells not written, in the order they were sent: "88, 89".
    QString pendingWriteNumbers() const;

    QTimer &readTimer() { return m_readTimer; }
    QTimer &saveTimer() { return m_saveTimer; }

    void frCommandErrorHandler(quint8 cmdCode, quint8 tid, QByteArray ba) override;
    // Nothing pending is asked for or named any more.
    void frLinkFailedHandler() override;

private Q_SLOTS:
    void readTimeout();

private:
    QMap<quint8, DeviceTableCell> m_pendingReads;
    QMap<quint8, DeviceTableCell> m_pendingWrites;
    QTimer m_readTimer;
    QTimer m_saveTimer;
};
