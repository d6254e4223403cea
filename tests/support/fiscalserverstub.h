#pragma once

#include "support/stubhttpreply.h"
#include "support/stubhttprequest.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QVariantMap>

#include <memory>

class QTcpServer;

// A remote fiscal server on loopback, over HTTP or HTTPS, for tests and for running
// the whole road on one machine.
//
// It asks what the real one asks: Basic authentication with the account's user and
// password and the query keys "clientid" (always) and "inn" (exactly when the account
// has one); anything else is refused with 401 or 403. "/cashboxstatus.json" answers
// the cashbox status. "/fiscalCheck.json" registers a check once per session id and
// answers its fiscal properties (document number, fiscal sign, ...); the same session
// id again gets the same answer, as a real server does. Tests can script answers per
// path (errors, delays, lost answers, broken bodies), which come before the usual ones.
class FiscalServerStub : public QObject
{
    Q_OBJECT
public:
    static const QString STATUS_PATH;
    static const QString CHECK_PATH;

    struct Account
    {
        QString user;
        QString password;
        QString clientId;
        QString inn;
    };

    explicit FiscalServerStub(QObject *parent = nullptr);
    ~FiscalServerStub() override;

    // On 127.0.0.1, on port or, with 0, a free one.
    bool listen(quint16 port = 0);
    bool listenTls(const QSslCertificate &certificate, const QSslKey &key, quint16 port = 0);
    // The server goes down: no more listening, every connection dropped. listen() on
    // port() brings it back.
    void close();
    bool isListening() const;
    quint16 port() const { return m_port; }
    // Client connections still open, answered or not.
    int openConnections() const;
    QString errorString() const { return m_error; }

    Account account() const { return m_account; }
    void setAccount(const Account &account) { m_account = account; }
    // The map answered under "cashboxStatus"; sampleCashboxStatus() at first.
    QVariantMap cashboxStatus() const { return m_cashboxStatus; }
    void setCashboxStatus(const QVariantMap &status) { m_cashboxStatus = status; }
    // A registered register with an open shift, in the server's long keys.
    static QVariantMap sampleCashboxStatus();
    static Account sampleAccount();

    // The next request on path gets this.
    void script(const QString &path, const StubHttpReply &reply);

    QList<StubHttpRequest> requests(const QString &path = QString()) const;
    int requestCount(const QString &path) const;
    // The bodies of the checks the server registered, in order, each once.
    QList<QVariantMap> registeredChecks() const { return m_registered; }
    // The answer the server gave to a session id; empty when it registered none.
    QVariantMap answerTo(const QString &sessionId) const { return m_answers.value(sessionId); }
    void clearRequests() { m_requests.clear(); }

signals:
    void requestHandled(const QString &path);

private:
    bool startListening(quint16 port);
    StubHttpReply handle(const StubHttpRequest &request);
    StubHttpReply usualReply(const StubHttpRequest &request);
    // True and the refusal filled when the request lacks the account's credentials or keys.
    bool refused(const StubHttpRequest &request, StubHttpReply *refusal) const;
    StubHttpReply registerCheck(const StubHttpRequest &request);
    QVariantList fiscalProperties(const QVariantMap &body, const QString &sessionId);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QSslCertificate m_certificate;
    QSslKey m_key;
    quint16 m_port = 0;
    QString m_error;

    Account m_account;
    QVariantMap m_cashboxStatus;
    QMap<QString, QList<StubHttpReply>> m_scripts;
    QList<StubHttpRequest> m_requests;
    QList<QVariantMap> m_registered;
    QHash<QString, QVariantMap> m_answers;
    quint32 m_lastDocNumber;
    quint32 m_lastCheckNumber = 0;
};
