#include "srvapi/receiptcourier.h"

#include "srvapi/checkreceipt.h"
#include "srvapi/owedreceipts.h"
#include "srvapi/servertimings.h"

#include "qtkit/jsontext.h"
#include "qtkit/softassert.h"
#include "slipprint/printservicesettings.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

namespace {

using PrintService = bus::RelaydPresence::State;

bool confirms(PrintService state)
{
    return state == PrintService::Confirming || state == PrintService::AwayConfirming;
}

} // namespace

ReceiptCourier::ReceiptCourier(CheckSpool *spool, QObject *parent)
    : QObject(parent)
    , m_spool(spool)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ReceiptCourier::timeIsUp);
}

void ReceiptCourier::deliver(const CheckSpool::Entry &entry,
                             const frprint::TextPrinterDocument &receipt)
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), { return; });
    Receipt added;
    added.entry = entry;
    added.document = receipt;
    m_receipts.append(added);
    sendHead();
}

void ReceiptCourier::stop()
{
    m_stopping = true;
    m_timer->stop();
}

void ReceiptCourier::receiptDelivered(const QString &receiptId, quint64 copy,
                                      bus::RelaydDelivery delivery)
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), { return; });
    if (m_stopping || m_receipts.isEmpty() || m_receipts.first().entry.sessionId != receiptId)
        return;
    // The print service has it, whichever copy it confirms.
    if (delivery == bus::RelaydDelivery::Confirmed) {
        delivered();
        return;
    }
    Receipt &head = m_receipts.first();
    // What the broker made of an earlier copy says nothing of the last one.
    if (copy != head.copy)
        return;
    switch (delivery) {
    case bus::RelaydDelivery::Confirmed:
        return;
    case bus::RelaydDelivery::Routed:
        if (head.state != CopyState::Sending)
            return;
        head.state = CopyState::Routed;
        m_retryMs = 0;
        weighRouted();
        return;
    case bus::RelaydDelivery::NoReceiver:
        if (head.state != CopyState::Sending)
            return;
        head.state = CopyState::NoReceiver;
        // Its news and the broker's word travel apart: the print service may have come
        // after the copy reached nobody, and before the word of it.
        if (head.arrivalsAtSend != m_arrivals) {
            sendAgain(QStringLiteral("it reached no print service, and one has come since"));
            return;
        }
        tell(WaitCause::NoPrintService);
        retryLater();
        return;
    case bus::RelaydDelivery::NotDelivered:
        // Also after it was routed: a confirmation that comes while the connection is down
        // is lost.
        if (head.state != CopyState::Sending && head.state != CopyState::Routed)
            return;
        head.state = CopyState::NotDelivered;
        tell(WaitCause::NoBus);
        retryLater();
        return;
    }
}

void ReceiptCourier::busClientArrived(const QString &busName)
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), { return; });
    if (busName != frprint::PrintServiceSettings::SERVICE_BUSNAME)
        return;
    ++m_arrivals;
    if (m_stopping || m_receipts.isEmpty())
        return;
    switch (m_receipts.first().state) {
    case CopyState::Unsent:
    case CopyState::Sending:
        return;
    case CopyState::Routed:
        // Back without the session the copy went to, maybe; one it has done already is
        // confirmed again, not printed again.
        if (printService() == PrintService::Confirming)
            sendAgain(QStringLiteral("the print service came onto the bus and has not confirmed"
                                     " it"));
        else
            weighRouted();
        return;
    case CopyState::NoReceiver:
    case CopyState::NotDelivered:
        sendAgain(QStringLiteral("a print service came onto the bus"));
        return;
    }
}

void ReceiptCourier::presenceChanged()
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), { return; });
    if (!m_stopping && !m_receipts.isEmpty() && m_receipts.first().state == CopyState::Routed)
        weighRouted();
}

PrintService ReceiptCourier::printService()
{
    return bus::RelaydPresence::stateOf(frprint::PrintServiceSettings::SERVICE_BUSNAME);
}

void ReceiptCourier::sendHead()
{
    if (m_stopping || m_receipts.isEmpty() || m_receipts.first().state != CopyState::Unsent)
        return;
    Receipt &head = m_receipts.first();
    const PrintService state = printService();
    ++head.copy;
    head.state = CopyState::Sending;
    head.sentTo = state;
    head.arrivalsAtSend = m_arrivals;
    // The broker's word on the copy decides what comes next.
    m_timer->stop();
    if (head.copy == 1) {
        // Its print blocks, ten kilobytes of them, tell a reader of the log nothing; the bus
        // leaves them out of its own line.
        qInfo().noquote() << "Receipt of document" << registeredDocNumber(head.entry.answer)
                          << "for the check" << head.entry.sessionId << "goes to the print service:"
                          << qtkit::JsonText::compact(head.document.toMap()).size() << "bytes";
    }
    // A print service that has not said whether it confirms may: it is asked, and one
    // that does not ignores the question.
    Q_EMIT print(head.document, head.entry.sessionId, head.copy,
                 confirms(state) || state == PrintService::Unknown);
}

void ReceiptCourier::sendAgain(const QString &reason)
{
    Receipt &head = m_receipts.first();
    qWarning().noquote() << "The receipt of the registered check" << head.entry.sessionId
                         << "goes again:" << reason;
    head.state = CopyState::Unsent;
    sendHead();
}

void ReceiptCourier::weighRouted()
{
    const Receipt &head = m_receipts.first();
    switch (printService()) {
    case PrintService::Unknown:
        // The bus's word on the print service comes with presenceChanged; weighed again
        // after a while should it not come.
        if (!m_timer->isActive())
            m_timer->start(ServerTimings::current().receiptConfirmMs);
        return;
    case PrintService::Confirming:
        if (!m_timer->isActive())
            m_timer->start(ServerTimings::current().receiptConfirmMs);
        return;
    case PrintService::AwayConfirming:
        tell(WaitCause::PrintServiceAway);
        // To see whether the broker has let the session go meanwhile, which the bus does not
        // announce.
        if (!m_timer->isActive())
            m_timer->start(ServerTimings::current().receiptConfirmMs);
        return;
    case PrintService::Present:
    case PrintService::Absent:
        if (confirms(head.sentTo)) {
            sendAgain(QStringLiteral("the print service that was to confirm it is gone"));
            return;
        }
        delivered();
        return;
    }
}

void ReceiptCourier::delivered()
{
    m_timer->stop();
    m_retryMs = 0;
    const Receipt head = m_receipts.takeFirst();
    // Kept before it is settled: "print last check" prints it as soon as none is owed.
    m_lastReceipt.keep(head.document);
    OwedReceipts::settle(head.entry.sessionId);
    m_spool->remove(head.entry);
    sendHead();
}

void ReceiptCourier::tell(WaitCause cause)
{
    Receipt &head = m_receipts.first();
    if (head.told == cause)
        return;
    head.told = cause;
    const QString receipt
            = QStringLiteral("The receipt of the registered check ") + head.entry.sessionId;
    switch (cause) {
    case WaitCause::None:
        return;
    case WaitCause::NoPrintService:
        qWarning().noquote() << receipt
                             << "reached no print service; it goes again when one comes onto"
                                " the bus, and now and then until one takes it";
        return;
    case WaitCause::NoBus:
        qWarning().noquote() << receipt
                             << "is not known to have reached the bus; it goes again once the"
                                " bus takes it";
        return;
    case WaitCause::PrintServiceAway:
        qWarning().noquote() << receipt
                             << "waits for the print service, which is away with its session"
                                " kept; it goes again when the print service is back";
        return;
    }
}

void ReceiptCourier::retryLater()
{
    const ServerTimings timings = ServerTimings::current();
    m_retryMs = m_retryMs == 0 ? timings.receiptRetryMs
                               : qMin(m_retryMs * 2, timings.receiptConfirmMs);
    m_timer->start(m_retryMs);
}

void ReceiptCourier::timeIsUp()
{
    if (m_stopping || m_receipts.isEmpty())
        return;
    switch (m_receipts.first().state) {
    case CopyState::Unsent:
    case CopyState::Sending:
        return;
    case CopyState::Routed:
        if (printService() == PrintService::Confirming) {
            // A print that failed is not confirmed, nor is one a hung print service has
            // not done.
            sendAgain(QStringLiteral("the print service has not confirmed it within %1 s")
                              .arg(ServerTimings::current().receiptConfirmMs / 1000.0));
        } else {
            weighRouted();
        }
        return;
    case CopyState::NoReceiver:
        sendAgain(QStringLiteral("it reached no print service"));
        return;
    case CopyState::NotDelivered:
        sendAgain(QStringLiteral("the bus did not take it"));
        return;
    }
}
