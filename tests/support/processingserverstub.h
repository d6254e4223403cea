#pragma once

#include "support/stubhttpserver.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The fiscal-server manager's processing server on loopback, over HTTP or HTTPS, for
// tests of the configurator and of its server link.
//
// It asks what the real one asks: a GET of CONFIG_PATH with Basic authentication of the
// account's login and password (401 otherwise) and the account's own serial under the
// query key "ownSerial" (403 otherwise); another path or method gets 404 or 405. Each
// refusal is the server's error object {"resultCode": n, "resultDescription": text}. A
// request let in gets config(), unless a reply is scripted for it.
class ProcessingServerStub : public StubHttpServer
{
    Q_OBJECT
public:
    static const QString CONFIG_PATH;

    struct Account
    {
        QString login;
        QString password;
        QString ownSerial;
    };

    explicit ProcessingServerStub(QObject *parent = nullptr);
    ~ProcessingServerStub() override;

    Account account() const { return m_account; }
    void setAccount(const Account &account) { m_account = account; }
    static Account sampleAccount();

    // The usual answer; sampleConfig() at first.
    QVariantMap config() const { return m_config; }
    void setConfig(const QVariantMap &config) { m_config = config; }
    // Two allowed INNs and one server with a local and a global endpoint.
    static QVariantMap sampleConfig();
    static QVariantMap configOf(const QStringList &inns, const QVariantList &servers);
    // The sample server's connection parameters.
    static QVariantMap sampleConnectionParams();

    // The server's error answer; without "resultDescription" when description is empty.
    static StubHttpReply failure(int status, int code, const QString &description = QString());

protected:
    bool refused(const StubHttpRequest &request, StubHttpReply *refusal) const override;
    StubHttpReply usualReply(const StubHttpRequest &request) override;

private:
    Account m_account;
    QVariantMap m_config;
};
