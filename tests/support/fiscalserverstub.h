#pragma once

#include "support/stubhttpserver.h"

#include <QHash>
#include <QList>
#include <QVariantMap>

// A remote fiscal server on loopback, over HTTP or HTTPS, for tests and for running
// the whole road on one machine.
//
// It asks what the real one asks: Basic authentication with the account's user and
// password and the query keys "clientid" (always) and "inn" (exactly when the account
// has one); anything else is refused with 401 or 403. "/cashboxstatus.json" answers
// the cashbox status. "/fiscalCheck.json" registers a check once per session id and
// answers its fiscal properties (document number, fiscal sign, ...); the same session
// id again gets the same answer, as a real server does. The cash in the drawer
// ("cash" of the status) follows the cash of every check it registers: sales and
// returns of expenses bring cash in, returns of sales and expenses take it out. Tests can script
// answers per path (errors, delays, lost answers, broken bodies), which come before the usual ones.
class FiscalServerStub : public StubHttpServer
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

    Account account() const { return m_account; }
    void setAccount(const Account &account) { m_account = account; }
    // The map answered under "cashboxStatus"; sampleCashboxStatus() at first.
    QVariantMap cashboxStatus() const { return m_cashboxStatus; }
    void setCashboxStatus(const QVariantMap &status) { m_cashboxStatus = status; }
    // A registered register with an open shift, in the server's long keys.
    static QVariantMap sampleCashboxStatus();
    static Account sampleAccount();

    // The bodies of the checks the server registered, in order, each once.
    QList<QVariantMap> registeredChecks() const { return m_registered; }
    // The answer the server gave to a session id; empty when it registered none.
    QVariantMap answerTo(const QString &sessionId) const { return m_answers.value(sessionId); }
    // Every check whose body holds the text gets this answer instead of being registered,
    // as often as it comes: a server that will not take that check.
    void refuseChecksContaining(const QString &text, const StubHttpReply &refusal)
    {
        m_refusals.insert(text, refusal);
    }

protected:
    // A request without the account's credentials or keys.
    bool refused(const StubHttpRequest &request, StubHttpReply *refusal) const override;
    StubHttpReply usualReply(const StubHttpRequest &request) override;

private:
    StubHttpReply registerCheck(const StubHttpRequest &request);
    void takeCash(const QVariantMap &body);
    QVariantList fiscalProperties(const QVariantMap &body, const QString &sessionId);

    Account m_account;
    QVariantMap m_cashboxStatus;
    QList<QVariantMap> m_registered;
    QHash<QString, QVariantMap> m_answers;
    QHash<QString, StubHttpReply> m_refusals;
    quint32 m_lastDocNumber;
    quint32 m_lastCheckNumber = 0;
};
