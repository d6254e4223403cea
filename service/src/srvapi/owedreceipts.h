#pragma once

#include <QDeadlineTimer>
#include <QString>

// The receipts the register still owes: one for each check it has closed, in this run or
// one before, that has neither reached the print service nor been refused by the remote
// fiscal server. "Print last check" waits until none is owed, so that what it prints again
// is the receipt of the last close, not that of a check before it.
//
// One set per process, under its own mutex: the task worker adds a check before it
// answers the close, the server client settles it in the main thread.
class OwedReceipts
{
public:
    // The receipt of the closed check with this session id is still to come.
    static void add(const QString &sessionId);
    // It reached the print service, or there will be none. A receipt that reached it is
    // kept as the last one (LastReceipt) before it is settled, so that whoever sees none
    // owed finds it there.
    static void settle(const QString &sessionId);
    // True as soon as none is owed; false when some still are at the deadline.
    static bool waitUntilNoneOwed(QDeadlineTimer deadline);
    static int count();
};
