/*
 * Answers configuration requests over HTTP from an account and a configuration held in memory,
 * both starting as samples. refused() checks who is asking, and usualReply() checks path and
 * method before giving the configuration. Both build their error answers with failure(), so every
 * refusal has the same JSON form.
 */
#include "support/processingserverstub.h"

const QString ProcessingServerStub::CONFIG_PATH = QStringLiteral("/api/v1/config");

ProcessingServerStub::ProcessingServerStub(QObject *parent)
    : StubHttpServer(parent)
    , m_account(sampleAccount())
    , m_config(sampleConfig())
{ }

ProcessingServerStub::~ProcessingServerStub() = default;

ProcessingServerStub::Account ProcessingServerStub::sampleAccount()
{
    // The password holds a colon, which is also what parts login from password in Basic
    // credentials, so only the first colon may split them. Its last letter is outside ASCII, so
    // both ends must agree on the encoding.
    return {QStringLiteral("remote-cashier"), QStringLiteral("Pa55:word ё"),
            QStringLiteral("client-42")};
}

QVariantMap ProcessingServerStub::sampleConfig()
{
    return configOf({QStringLiteral("7707083893"), QStringLiteral("7704211201")},
                    {QVariantMap {{QStringLiteral("name"), QStringLiteral("kkm-1")},
                                  {QStringLiteral("connectionParams"), sampleConnectionParams()}}});
}

QVariantMap ProcessingServerStub::configOf(const QStringList &inns, const QVariantList &servers)
{
    // Each number goes in as a string variant of its own. Empty arguments still give both keys,
    // with empty lists.
    QVariantList innList;
    for (const QString &inn : inns)
        innList << inn;
    return {{QStringLiteral("allowedInns"), innList},
            {QStringLiteral("allowedKkmServers"), servers}};
}

QVariantMap ProcessingServerStub::sampleConnectionParams()
{
    return {{QStringLiteral("localIP"), QStringLiteral("192.168.10.5")},
            {QStringLiteral("localPort"), 8080},
            {QStringLiteral("localHttps"), QStringLiteral("http")},
            {QStringLiteral("globalIP"), QStringLiteral("fs.example.com")},
            {QStringLiteral("globalPort"), 443},
            {QStringLiteral("globalHttps"), QStringLiteral("https")}};
}

StubHttpReply ProcessingServerStub::failure(int status, int code, const QString &description)
{
    // The code in the body is separate from the HTTP status, so a test can make the two differ.
    QVariantMap body {{QStringLiteral("resultCode"), code}};
    if (!description.isEmpty())
        body.insert(QStringLiteral("resultDescription"), description);
    return StubHttpReply::json(body, status);
}

bool ProcessingServerStub::refused(const StubHttpRequest &request, StubHttpReply *refusal) const
{
    QString login;
    QString password;
    // Credentials are checked before the serial, so a request wrong in both gets 401, not 403.
    if (!request.basicCredentials(&login, &password) || login != m_account.login
        || password != m_account.password) {
        *refusal = failure(401, 401, QStringLiteral("Неверный логин или пароль"));
        return true;
    }
    // The whole key list is compared, so "ownSerial=client-42&x=1" is refused although its serial
    // is right.
    if (request.queryKeys() != QStringList {QStringLiteral("ownSerial")}
        || request.queryValue(QStringLiteral("ownSerial")) != m_account.ownSerial) {
        *refusal = failure(403, 403, QStringLiteral("Неизвестный клиент"));
        return true;
    }
    return false;
}

StubHttpReply ProcessingServerStub::usualReply(const StubHttpRequest &request)
{
    // The path is checked before the method: a POST to an unknown path gets 404, and a POST to
    // CONFIG_PATH gets 405.
    if (request.path != CONFIG_PATH)
        return failure(404, 404, QStringLiteral("no such path"));
    if (request.method != "GET")
        return failure(405, 405, QStringLiteral("wrong method"));
    return StubHttpReply::json(m_config);
}
