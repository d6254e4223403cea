/*
 * Sends one authenticated GET per call and turns whatever happens into a single callback with an
 * answer or an error map. get builds the URL and headers, then lets the reply's end, an oversized
 * answer and a timer compete; the first to reach complete wins. outcome sorts a finished reply
 * into answer or failure, and deliver logs failures and queues the callback. The handlers of one
 * request share a Pending record, whose callback is cleared once the request has ended.
 */
#include "tillbase/httpsaccessmanager.h"

#include "tillbase/appsession.h"
#include "tillbase/tilltimings.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace till {

namespace {

const QString Https = QStringLiteral("https");
const QString Http = QStringLiteral("http");

// Host and port for messages and for the plain HTTP warning; a URL without a port shows its
// scheme's default, such as "host:443".
QString endpointOf(const QUrl &url)
{
    return QStringLiteral("%1:%2").arg(url.host()).arg(url.port(url.scheme() == Http ? 80 : 443));
}

// A "resultCode" that is there and is not 0 marks an answer as an error.
bool holdsErrorCode(const QVariantMap &answer)
{
    const QVariant code = answer.value(HttpsAccessManager::RESULT_CODE_KEY);
    // A JSON null counts as no code at all.
    if (!code.isValid() || code.isNull())
        return false;
    bool number = false;
    const double value = code.toDouble(&number);
    // A code that is no number is an error as well: 0 and "0" pass, 5 and "E5" do not.
    return !number || value != 0;
}

} // namespace

// What the handlers of one request share. An empty done means the request has already ended;
// tlsErrors gathers texts until outcome needs them.
struct HttpsAccessManager::Pending
{
    Check check;
    Done done;
    QUrl url;
    QStringList tlsErrors;
};

const QString HttpsAccessManager::RESULT_CODE_KEY = QStringLiteral("resultCode");
const QString HttpsAccessManager::RESULT_DESCRIPTION_KEY = QStringLiteral("resultDescription");
const QString HttpsAccessManager::HTTP_STATUS_KEY = QStringLiteral("httpStatus");
const QString HttpsAccessManager::OWN_SERIAL_KEY = QStringLiteral("ownSerial");

HttpsAccessManager::HttpsAccessManager(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_scheme(Https)
{ }

HttpsAccessManager::~HttpsAccessManager()
{
    // The replies still running go with the network manager; aborting one reports it
    // finished, which must not reach what is left of this object.
    const QList<QNetworkReply *> replies = m_network->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

// Failures found before sending go straight to deliver, so the caller is told later in that case
// too, never from within this call.
void HttpsAccessManager::get(const QString &path, const Check &check, const Done &done)
{
    // One copy serves the whole request, so login, password and serial belong together even if
    // another thread replaces the session meanwhile.
    const AppSession session = AppSession::currentSession();
    QVariantMap problem;
    const QUrl url = requestUrl(path, session.ownSerial(), &problem);
    if (url.isEmpty()) {
        deliver(path, done, false, problem);
        return;
    }
    // Basic authentication ends the login at its first colon.
    if (session.login().contains(QLatin1Char(':'))) {
        deliver(url.toString(), done, false,
                failure(BadLogin, tr("Логин кассира не может содержать двоеточие")));
        return;
    }
    warnOfPlainHttp(url);

    QNetworkRequest request(url);
    const QString credentials = session.login() + QLatin1Char(':') + session.password();
    request.setRawHeader("Authorization", "Basic " + credentials.toUtf8().toBase64());
    request.setRawHeader("Accept", "application/json");
    // A redirect would take the credentials to an address nobody configured.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (!m_caCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Added to the default authorities, not put in their place, so ordinary server
        // certificates are still accepted.
        tls.setCaCertificates(tls.caCertificates() + m_caCertificates);
        request.setSslConfiguration(tls);
    }
    qDebug().noquote() << "Server link request:" << url.toString();

    // Shared by the handlers below, which outlive this call.
    auto pending = std::make_shared<Pending>();
    pending->check = check;
    pending->done = done;
    pending->url = url;
    QNetworkReply *reply = m_network->get(request);
    // Only notes the reasons. As nothing here ignores the errors, the handshake still fails and
    // finished follows, where outcome reports these texts.
    connect(reply, &QNetworkReply::sslErrors, this, [pending](const QList<QSslError> &errors) {
        for (const QSslError &tlsError : errors)
            pending->tlsErrors << tlsError.errorString();
    });
    // The announced size is the server's own figure and is -1 when unknown, so the bytes received
    // are tested too. An honest large answer is stopped early, an unannounced one as soon as it
    // passes the limit.
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply, pending](qint64 received, qint64 announced) {
                if (received > MAX_ANSWER_BYTES || announced > MAX_ANSWER_BYTES)
                    complete(reply, pending, false,
                             failure(UnreadableAnswer, tr("Ответ сервера %1 больше %2 байт")
                                                               .arg(endpointOf(pending->url))
                                                               .arg(MAX_ANSWER_BYTES)));
            });
    // Comes after success and failure alike; outcome tells them apart.
    connect(reply, &QNetworkReply::finished, this, [this, reply, pending] {
        bool ok = false;
        const QVariantMap answerOrError = outcome(reply, *pending, &ok);
        complete(reply, pending, ok, answerOrError);
    });
    const int timeoutMs = TillTimings::current().requestTimeoutMs;
    // A child of the reply, so it goes when the reply is deleted. It is started once and not
    // restarted by progress, so a server that trickles data cannot extend the limit.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, reply, pending, timeoutMs] {
        // The seconds are rounded up: 1500 ms is shown as 2, and 200 ms as 1 instead of 0.
        complete(reply, pending, false,
                 failure(TimedOut, tr("Сервер %1 не ответил за %2 с")
                                           .arg(endpointOf(pending->url))
                                           .arg((timeoutMs + 999) / 1000)));
    });
    timer->start(timeoutMs);
}

QVariantMap HttpsAccessManager::failure(Failure code, const QString &description)
{
    return {{RESULT_CODE_KEY, int(code)}, {RESULT_DESCRIPTION_KEY, description}};
}

// Tests scheme, host and the finished URL in that order and reports the first problem. The caller
// recognises failure by the empty URL, so problem is written only then.
QUrl HttpsAccessManager::requestUrl(const QString &path, const QString &ownSerial,
                                    QVariantMap *problem) const
{
    const QString scheme = m_scheme.trimmed().isEmpty() ? Https : m_scheme.trimmed().toLower();
    if (scheme != Https && scheme != Http) {
        *problem = failure(NoAddress,
                           tr("Схема адреса сервера \"%1\" не поддерживается").arg(m_scheme));
        return QUrl();
    }
    const QString host = m_host.trimmed();
    if (host.isEmpty()) {
        *problem = failure(NoAddress, tr("Адрес сервера не задан"));
        return QUrl();
    }
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host, QUrl::DecodedMode);
    // Port 0 leaves the URL without a port, and the scheme's default applies.
    if (m_port != 0)
        url.setPort(m_port);
    // The path is taken as plain text: a "?" or "%" in it is encoded and cannot start a query or
    // pass for an escape.
    url.setPath(path, QUrl::DecodedMode);
    // Every character outside the unreserved set encoded, so that the server reads the
    // serial exactly as it stands.
    url.setQuery(OWN_SERIAL_KEY + QLatin1Char('=')
                         + QString::fromLatin1(QUrl::toPercentEncoding(ownSerial)),
                 QUrl::StrictMode);
    // QUrl drops a host it cannot parse, so an empty host here means the configured text was
    // malformed.
    if (!url.isValid() || url.host().isEmpty()) {
        *problem = failure(NoAddress, tr("Неверный адрес сервера: %1").arg(host));
        return QUrl();
    }
    return url;
}

// Remembers host and port together, so moving to another server or port warns again, while
// repeated requests to the same one do not fill the log.
void HttpsAccessManager::warnOfPlainHttp(const QUrl &url)
{
    if (url.scheme() != Http)
        return;
    const QString endpoint = endpointOf(url);
    if (m_plainHttpWarned.contains(endpoint))
        return;
    m_plainHttpWarned.insert(endpoint);
    qWarning().noquote() << "The server link's server" << endpoint
                         << "is reached over plain HTTP: the cashier's password travels"
                            " unencrypted, for anyone on the way to read; use HTTPS";
}

// Goes from the outside in: was there an HTTP answer, did it arrive whole, is it a JSON object,
// does it report an error, and does it pass the caller's check. Only the last step sets ok to
// true.
QVariantMap HttpsAccessManager::outcome(QNetworkReply *reply, const Pending &pending,
                                        bool *ok) const
{
    *ok = false;
    const QString endpoint = endpointOf(pending.url);
    // Without a status no HTTP answer came, so the failure lies in the connection or in TLS.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // Noted certificate errors also count, whichever error code the reply ended with.
        if (reply->error() == QNetworkReply::SslHandshakeFailedError
            || !pending.tlsErrors.isEmpty()) {
            const QString why = pending.tlsErrors.isEmpty()
                                        ? reply->errorString()
                                        : pending.tlsErrors.join(QStringLiteral("; "));
            return failure(TlsRefused,
                           tr("Сертификат сервера %1 не принят: %2").arg(endpoint, why));
        }
        return failure(Unreachable,
                       tr("Нет связи с сервером %1: %2").arg(endpoint, reply->errorString()));
    }
    const int httpStatus = status.toInt();
    // Qt sets a reply error for statuses such as 404 as well, so that error points to a broken
    // transfer only beside a 2xx status.
    const bool success = httpStatus >= 200 && httpStatus < 300;
    // Part of an answer is no answer.
    if (success && reply->error() != QNetworkReply::NoError)
        return failure(Unreachable,
                       tr("Ответ сервера %1 оборвался: %2").arg(endpoint, reply->errorString()));

    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(reply->readAll(), &parseError);
    QVariantMap map = json.object().toVariantMap();
    // An empty body or a JSON array ends here too. With a 2xx status it is unreadable; with
    // another one, an unfollowed redirect included, the status itself is the failure.
    if (!json.isObject()) {
        if (success) {
            const QString why = parseError.error != QJsonParseError::NoError
                                        ? parseError.errorString()
                                        : tr("не объект JSON");
            map = failure(UnreadableAnswer,
                          tr("Ответ сервера %1 не читается: %2").arg(endpoint, why));
        } else {
            map = failure(ServerRefused,
                          tr("Сервер %1 ответил ошибкой HTTP %2").arg(endpoint).arg(httpStatus));
        }
    } else if (!success || holdsErrorCode(map)) {
        // A code the server sent is left alone, even a 0 beside HTTP 500, so callers must judge by
        // ok and not by the code.
        if (!map.contains(RESULT_CODE_KEY))
            map.insert(RESULT_CODE_KEY, int(ServerRefused));
    } else {
        // Runs only on answers that look successful; without a check, every JSON object is
        // accepted.
        const QString problem = pending.check ? pending.check(map) : QString();
        if (problem.isEmpty()) {
            *ok = true;
            return map;
        }
        map = failure(UnreadableAnswer,
                      tr("Ответ сервера %1 не читается: %2").arg(endpoint, problem));
    }
    // A key of this name in the server's own error object takes precedence.
    if (!map.contains(HTTP_STATUS_KEY))
        map.insert(HTTP_STATUS_KEY, httpStatus);
    return map;
}

// The one way out for a request that was sent. Later calls for the same request find done empty
// and return.
void HttpsAccessManager::complete(QNetworkReply *reply, const std::shared_ptr<Pending> &pending,
                                  bool ok, const QVariantMap &answerOrError)
{
    if (!pending->done)
        return;
    const Done done = std::move(pending->done);
    // A moved-from std::function may still hold something, so it is emptied explicitly; the test
    // above relies on that.
    pending->done = nullptr;
    // Must come before abort, which emits finished at once and would lead back into the handlers.
    disconnect(reply, nullptr, this, nullptr);
    if (reply->isRunning())
        reply->abort();
    // Deferred, because this runs inside a signal of the reply or of its child timer.
    reply->deleteLater();
    deliver(pending->url.toString(), done, ok, answerOrError);
}

// The queued call has this object as its context, so it is dropped if the manager is destroyed
// first. It carries its own copies of the callback and the map, since the reply may be gone by
// then.
void HttpsAccessManager::deliver(const QString &what, const Done &done, bool ok,
                                 const QVariantMap &answerOrError)
{
    if (!ok) {
        QString status;
        if (answerOrError.contains(HTTP_STATUS_KEY))
            status = QStringLiteral("(HTTP %1)").arg(answerOrError.value(HTTP_STATUS_KEY).toInt());
        qWarning().noquote() << "Server link request" << what
                             << "failed:" << answerOrError.value(RESULT_CODE_KEY).toString()
                             << answerOrError.value(RESULT_DESCRIPTION_KEY).toString() << status;
    }
    // From the event loop, never from inside a signal of the reply: whoever is told may
    // destroy this manager, and its replies with it.
    QMetaObject::invokeMethod(
            this, [done, ok, answerOrError] { done(ok, answerOrError); }, Qt::QueuedConnection);
}

} // namespace till
