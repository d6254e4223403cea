#pragma once

#include "frtasks/fscfullstate.h"
#include "slipprint/textprinterdocument.h"
#include "srvapi/checkspool.h"
#include "taxpapers/basecheck.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;
class ReceiptCourier;
class ServerReturnWatch;
class QUrl;

namespace bus {
class RelaydObject;
}

// The client of the remote fiscal server, in the main thread.
//
// It reads the cashbox status at start and then on its timer (every 20 minutes, 30
// seconds after a failure), keeps it as the emulated register's full state and
// publishes the registration data. It registers the checks the register closes, which
// reach it already kept on disk (CheckSpool): each is sent, in order and with the same
// session id, until the server gives its final answer. A check the server keeps turning
// down without one is set aside after REFUSAL_LIMIT tries, so that it never holds up the
// sales behind it; a check that got no answer at all is sent again after a back-off,
// and at once when the server is seen back (ServerReturnWatch). A registered check's
// receipt, made from the server's answer, goes to the print service through the receipt
// courier (ReceiptCourier), which keeps it owed, and the check on disk, until the print
// service has it; receipts of an earlier run go once the server's status has been read.
//
// The server is reached at the local endpoint or the global one of the bus settings.
// Requests wait in local event loops, so the main thread keeps serving its events;
// a status read and a check registration never run inside each other's wait: what
// comes up meanwhile runs once the current request has ended.
class TelvoServerExecutor : public QObject
{
    Q_OBJECT
public:
    static const QString STATUS_PATH;
    static const QString CHECK_PATH;
    // A check that the server turns down this many times without a result of its own (an
    // HTTP client error other than 408 and 429, an answer without a whole-number result)
    // is set aside: the same answer to the same check again and again is the server's
    // word on it, not a passing fault. Few enough that the sales behind it wait seconds.
    static constexpr int REFUSAL_LIMIT = 5;

    // Results of sendCheck besides the server's own: 0 registered, any other value the
    // server's refusal.
    enum SendFailure : quint32 {
        NoUsableEndpoint = 0xFFFA,
        NoResult = 0xFFFC,
        NotJson = 0xFFFD,
        RequestFailed = 0xFFFE,
        NoRequest = 0xFFFF,
    };

    explicit TelvoServerExecutor(QObject *parent = nullptr);
    ~TelvoServerExecutor() override;

    // The registration number of the cashbox status last read.
    virtual QString regNumber() const;

    FscFullState fullState() const { return m_fullState; }
    // Closed checks still waiting for the server's final answer.
    int pendingChecks() const { return m_queue.size(); }
    // Registered checks whose receipts the print service does not have yet.
    int undeliveredReceipts() const;
    // Reports to it what the bus makes of the receipts it has print sent.
    ReceiptCourier *receiptCourier() const { return m_courier; }

    // The service is stopping: nothing new goes to the server or to the printer. What
    // is not finished stays on disk for the next start.
    void stop();

    // Tests only: certificate authorities trusted beside the system's.
    void setCaCertificatesForTest(const QList<QSslCertificate> &certificates)
    {
        m_caCertificates = certificates;
    }

public Q_SLOTS:
    // A closed check, already on disk as the entry says.
    virtual void registreCheck(const fiscal::PBaseCheck &check, const CheckSpool::Entry &entry);
    // Reads the cashbox status and schedules the next read.
    virtual void test();

Q_SIGNALS:
    // One copy of a registered check's receipt (ReceiptCourier::print); the receipt
    // courier is to hear what became of it.
    void print(const frprint::TextPrinterDocument &doc, const QString &receiptId, quint64 copy,
               bool askConfirmation);
    void publishObject(const bus::RelaydObject &obj);

private:
    enum Endpoint : quint8 {
        LocalEndpoint = 0x1,
        GlobalEndpoint = 0x2,
    };

    // What one post of a check came to.
    struct PostResult
    {
        // 0, the server's own result, or a SendFailure.
        quint32 result = NoRequest;
        CheckSpool::Answer answer;
    };
    // Registered; refused with the server's own result; turned down without one, by an
    // answer that says the same check will fare no better the next time; or failed with
    // no word on the check (no connection, no JSON, a server error, 408, 429).
    enum class Verdict { Registered, Refused, TurnedDown, Failed };

    struct PendingCheck
    {
        CheckSpool::Entry entry;
        fiscal::PBaseCheck check;
    };

    QPointer<QNetworkAccessManager> networkManager();
    QUrl buildUrl(const QString &path, bool local) const;
    QNetworkRequest createRequest(QUrl &url);
    void checkNetworkPolicy();
    bool checkFr(bool local);
    bool findServer();
    PostResult sendCheck(QVariantMap check, const QString &sessionId);
    static Verdict verdictOf(const PostResult &post);

    // Sends the waiting checks in order until one gets no final answer, unless the head
    // waits out its back-off.
    void sendPending();
    // Registered and Refused are final; the other two leave the check at the head.
    Verdict registerPending(PendingCheck &pending);
    void setAside(const PendingCheck &pending, const CheckSpool::Answer &answer);
    // The head goes again after the next back-off wait, or as soon as the server is seen
    // back when it is to be watched for.
    void resendLater(bool watchForTheServer);
    void resendNow();
    // The receipt of a registered check goes to the print service, after those before it.
    void handOverReceipt(const PendingCheck &pending);

    // Notes that the server answered the request, be it with an error.
    void noteAnswer(QNetworkReply *reply);
    // True when the reply finished within msecs; false at the limit or when the
    // application is leaving, which stops the client.
    bool waitFor(QNetworkReply *reply, int msecs);
    // The failure with at most the start of the body, credentials masked.
    void logFailure(QNetworkReply *reply, const QUrl &url, const QByteArray &body) const;
    void warnOfClearCredentials(const QUrl &url);
    // Runs what was asked for while a request was waited for.
    void runDeferred();

    FscFullState m_fullState;
    QPointer<QNetworkAccessManager> m_manager;
    quint8 m_endpoint = 0;
    QTimer *m_testTimer;
    QTimer *m_resendTimer;
    ServerReturnWatch *m_returnWatch;
    // The last back-off wait; 0 when the head has not failed yet.
    int m_resendDelayMs = 0;
    // Some request of the current attempt or search got an HTTP answer: the server takes
    // connections, there is no return to watch for.
    bool m_serverAnswered = false;
    QList<QSslCertificate> m_caCertificates;

    CheckSpool m_spool;
    ReceiptCourier *m_courier;
    QList<PendingCheck> m_queue;
    // Registered checks of an earlier run, until the server's status is read: their
    // receipts are made with its registration data.
    QList<PendingCheck> m_registered;
    bool m_statusRead = false;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_testDue = false;
    bool m_sendDue = false;
    QSet<QString> m_clearCredentialHosts;
};
