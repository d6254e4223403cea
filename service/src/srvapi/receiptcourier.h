#pragma once

#include "relayd/relayddelivery.h"
#include "relayd/relaydpresence.h"
#include "slipprint/textprinterdocument.h"
#include "srvapi/checkspool.h"
#include "srvapi/lastreceipt.h"

#include <QList>
#include <QObject>

class QTimer;

// Carries the receipts of registered checks to the print service, one at a time and in
// the order of registration, each copy under the check's session id, so that a print
// service takes one of them however many reach it. A receipt is owed until the print
// service has it; only then does its check leave the disk, and the receipt is kept as the
// last one (LastReceipt) for the register's "print last check".
//
// When the print service has it depends on what the print service says of itself on the
// bus (bus::RelaydPresence). One that confirms what it has done is asked to, and only its
// confirmation counts: the broker routing a receipt to it, or keeping it for its session
// while it is away, dies with the broker when the broker has not saved it yet. A receipt
// it has not confirmed goes again when it comes back onto the bus, after a minute while it
// is on the bus (a print that failed is not confirmed), and when it leaves without
// confirming. A print service that says nothing of confirmations, or nothing at all, is
// served as a print command is meant to be: sent once, and counted as delivered once the
// broker has routed it to a subscriber. Either way a receipt that reached nobody, or that
// the bus did not take, goes again when a print service comes onto the bus, and after a
// wait that grows from a few seconds to a minute.
class ReceiptCourier : public QObject
{
    Q_OBJECT
public:
    ReceiptCourier(CheckSpool *spool, QObject *parent = nullptr);

    // The receipt of the registered check whose spool entry this is: to be delivered after
    // the ones before it.
    void deliver(const CheckSpool::Entry &entry, const frprint::TextPrinterDocument &receipt);
    // Receipts not delivered yet.
    int count() const { return m_receipts.size(); }

    // The service is stopping: nothing more goes out; what is owed stays on disk.
    void stop();

public Q_SLOTS:
    // What the bus made of one copy of a receipt that print handed on.
    void receiptDelivered(const QString &receiptId, quint64 copy, bus::RelaydDelivery delivery);
    // A client has come onto the bus.
    void busClientArrived(const QString &busName);
    // What the bus says of its clients may have changed.
    void presenceChanged();

Q_SIGNALS:
    // One copy of a receipt, numbered copy, for the print service; askConfirmation when a
    // print service that confirms is, or may be, there.
    void print(const frprint::TextPrinterDocument &doc, const QString &receiptId, quint64 copy,
               bool askConfirmation);

private:
    // What became of the last copy of the receipt at the head.
    enum class CopyState { Unsent, Sending, Routed, NoReceiver, NotDelivered };
    // Why the receipt at the head waits, as the log says once each.
    enum class WaitCause { None, NoPrintService, NoBus, PrintServiceAway };
    struct Receipt
    {
        CheckSpool::Entry entry;
        frprint::TextPrinterDocument document;
        quint64 copy = 0;
        CopyState state = CopyState::Unsent;
        // What the bus said of the print service when the last copy went.
        bus::RelaydPresence::State sentTo = bus::RelaydPresence::State::Unknown;
        // The print service's arrivals (m_arrivals) when the last copy went.
        quint64 arrivalsAtSend = 0;
        // What the log has said of its wait.
        WaitCause told = WaitCause::None;
    };

    static bus::RelaydPresence::State printService();
    // Sends the head when it has not gone yet.
    void sendHead();
    void sendAgain(const QString &reason);
    // The last copy of the head was routed: whether that is the end depends on the print
    // service.
    void weighRouted();
    void delivered();
    // Says in the log why the head waits, unless it has said so last.
    void tell(WaitCause cause);
    // The head goes again after the retry wait, which grows with each one.
    void retryLater();
    void timeIsUp();

    CheckSpool *m_spool;
    LastReceipt m_lastReceipt;
    QList<Receipt> m_receipts;
    QTimer *m_timer;
    int m_retryMs = 0;
    quint64 m_arrivals = 0;
    bool m_stopping = false;
};
