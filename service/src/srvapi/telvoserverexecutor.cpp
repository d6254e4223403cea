#include "srvapi/telvoserverexecutor.h"

#include "frtasks/fscdevicestate.h"
#include "fscbussettings.h"
#include "srvapi/checkreceipt.h"
#include "srvapi/owedreceipts.h"
#include "srvapi/receiptcourier.h"
#include "srvapi/replybody.h"
#include "srvapi/serveraccessmanager.h"
#include "srvapi/serverreturnwatch.h"
#include "srvapi/servertimings.h"

#include "qtkit/jsontext.h"
#include "qtkit/softassert.h"
#include "relayd/relaydobject.h"
#include "slipprint/printservicesettings.h"
#include "slipprint/textprinterdocument.h"
#include "taxpapers/regdata.h"
#include "zunderclient/zunderbus.h"

#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

const QString DocumentKey = QStringLiteral("document");
const QString ResultKey = QStringLiteral("result");
const QString SessionIdKey = QStringLiteral("sessionId");
const QString StatusKey = QStringLiteral("cashboxStatus");

// What of a reply body reaches the log: an error page of megabytes would otherwise be
// written whole at every try.
constexpr int LoggedBodyBytes = 1024;
// What of an answer that is no JSON object a refused check keeps.
constexpr int KeptBodyBytes = 64 * 1024;

// A reply that is aborted when still running and freed once its owner is done with it.
struct ReplyDisposer
{
    void operator()(QNetworkReply *reply) const
    {
        if (!reply)
            return;
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDisposer>;

bool parseObject(QNetworkReply *reply, QVariantMap &out)
{
    bool inflated = false;
    const QByteArray body = replyBody(reply, &inflated);
    if (!inflated) {
        qWarning() << "The remote fiscal server's compressed answer does not inflate";
        return false;
    }
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << "The remote fiscal server's answer is not JSON: error"
                             << error.error << "at offset" << error.offset << error.errorString();
        return false;
    }
    out = json.object().toVariantMap();
    return true;
}

// Only a whole number from 0 to 2^32-1 is a result of the server's.
bool readResult(const QVariant &value, quint32 &result)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        if (!ok || number < 0 || number > 0xFFFFFFFFLL)
            return false;
        result = quint32(number);
        return true;
    }
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (!(number >= 0 && number <= 4294967295.0) || number != double(qint64(number)))
            return false;
        result = quint32(number);
        return true;
    }
    default:
        return false;
    }
}

// At most the start of a body, with every secret masked: a server or a proxy that
// echoes the request would otherwise put the credentials into the log or onto the disk.
QString maskedExcerpt(const QByteArray &body, const QList<QByteArray> &secrets, int maxBytes)
{
    int longest = 0;
    for (const QByteArray &secret : secrets)
        longest = qMax(longest, secret.size());
    // Masked before it is cut, so that no secret is cut in two and half of it shown.
    QByteArray text = body.left(maxBytes + longest);
    for (const QByteArray &secret : secrets) {
        if (!secret.isEmpty())
            text.replace(secret, "***");
    }
    static const QRegularExpression authorization(
            QStringLiteral("(authorization\"?\\s*[:=]\\s*\"?\\s*\\w+\\s+)[^\\s\",;]+"),
            QRegularExpression::CaseInsensitiveOption);
    QString excerpt = QString::fromUtf8(text).replace(authorization, QStringLiteral("\\1***"));
    if (body.size() > maxBytes)
        excerpt = excerpt.left(maxBytes) + QStringLiteral("... (%1 bytes in all)").arg(body.size());
    return excerpt;
}

QString logExcerpt(const QByteArray &body, const QList<QByteArray> &secrets)
{
    return maskedExcerpt(body, secrets, LoggedBodyBytes);
}

// The body of an HTTP error as a refused check keeps it: the JSON object the server
// explained itself with, or the start of whatever else it sent.
CheckSpool::Answer errorAnswer(int httpStatus, const QByteArray &body,
                               const QList<QByteArray> &secrets)
{
    CheckSpool::Answer answer;
    answer.httpStatus = httpStatus;
    const QString text = maskedExcerpt(body, secrets, KeptBodyBytes);
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8());
    if (json.isObject())
        answer.json = json.object().toVariantMap();
    else
        answer.text = text;
    return answer;
}

// A client error of the server's is its word on this very request, except for a request
// that took too long (408) and one too many (429), which say nothing about the check.
bool turnsDownTheCheck(int httpStatus)
{
    return httpStatus >= 400 && httpStatus < 500 && httpStatus != 408 && httpStatus != 429;
}

// The secrets a request carries: its Basic token and the password inside it, also in
// the encoded form in which a body may echo it.
QList<QByteArray> credentialsOf(const QNetworkRequest &request)
{
    const QByteArray header = request.rawHeader("Authorization");
    const QByteArray token = header.mid(header.indexOf(' ') + 1);
    QList<QByteArray> secrets {token};
    const QByteArray decoded = QByteArray::fromBase64(token);
    const int colon = decoded.indexOf(':');
    if (colon >= 0 && colon + 1 < decoded.size()) {
        const QByteArray password = decoded.mid(colon + 1);
        secrets << password << QUrl::toPercentEncoding(QString::fromUtf8(password));
    }
    return secrets;
}

bool isServerResult(quint32 result)
{
    switch (result) {
    case TelvoServerExecutor::NoUsableEndpoint:
    case TelvoServerExecutor::NoResult:
    case TelvoServerExecutor::NotJson:
    case TelvoServerExecutor::RequestFailed:
    case TelvoServerExecutor::NoRequest:
        return false;
    default:
        return true;
    }
}

// An endpoint of the settings that has a host, a scheme and a port.
bool eligible(const FscBusSettings &settings, bool local)
{
    if (local) {
        return !settings.localIp().trimmed().isEmpty() && !settings.localHttps().isEmpty()
               && settings.localPort() != 0;
    }
    return !settings.globalIp().trimmed().isEmpty() && !settings.globalHttps().isEmpty()
           && settings.globalPort() != 0;
}

// The endpoints the settings name, for the return watch.
QList<ServerReturnWatch::Endpoint> endpoints()
{
    FscBusSettings settings;
    settings.load();
    QList<ServerReturnWatch::Endpoint> endpoints;
    if (eligible(settings, true))
        endpoints.append({settings.localIp().trimmed(), settings.localPort()});
    if (eligible(settings, false))
        endpoints.append({settings.globalIp().trimmed(), settings.globalPort()});
    return endpoints;
}

bool isLoopback(const QString &host)
{
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || (!address.isNull() && address.isLoopback());
}

} // namespace

const QString TelvoServerExecutor::STATUS_PATH = QStringLiteral("/cashboxstatus.json");
const QString TelvoServerExecutor::CHECK_PATH = QStringLiteral("/fiscalCheck.json");

TelvoServerExecutor::TelvoServerExecutor(QObject *parent)
    : QObject(parent)
    , m_testTimer(new QTimer(this))
    , m_resendTimer(new QTimer(this))
    , m_returnWatch(new ServerReturnWatch(this))
    , m_courier(new ReceiptCourier(&m_spool, this))
{
    m_testTimer->setSingleShot(true);
    connect(m_testTimer, &QTimer::timeout, this, &TelvoServerExecutor::test);
    connect(m_courier, &ReceiptCourier::print, this, &TelvoServerExecutor::print);
    m_resendTimer->setSingleShot(true);
    connect(m_resendTimer, &QTimer::timeout, this, &TelvoServerExecutor::sendPending);
    connect(m_returnWatch, &ServerReturnWatch::returned, this, &TelvoServerExecutor::resendNow);

    for (const CheckSpool::Entry &entry : m_spool.load()) {
        const fiscal::PBaseCheck check = fiscal::BaseCheck::fromMap(entry.check);
        if (!check) {
            qCritical().noquote() << "The closed check" << entry.file
                                  << "cannot be restored; it is sent without a receipt";
        }
        // Its receipt comes before any the register prints again.
        OwedReceipts::add(entry.sessionId);
        if (entry.registered)
            m_registered.append({entry, check});
        else
            m_queue.append({entry, check});
    }
    if (!m_queue.isEmpty()) {
        qWarning() << m_queue.size()
                   << "closed checks from an earlier run wait for the remote fiscal server";
    }
    if (!m_registered.isEmpty()) {
        qWarning() << m_registered.size()
                   << "registered checks from an earlier run wait for their receipts";
    }
}

TelvoServerExecutor::~TelvoServerExecutor()
{
    // Checks still on their way here are on disk already: the next start sends them.
    stop();
}

void TelvoServerExecutor::stop()
{
    m_stopping = true;
    m_testTimer->stop();
    m_resendTimer->stop();
    m_returnWatch->stop();
    m_courier->stop();
}

int TelvoServerExecutor::undeliveredReceipts() const
{
    return m_registered.size() + m_courier->count();
}

QString TelvoServerExecutor::regNumber() const
{
    return m_fullState.regData().regNumeber();
}

void TelvoServerExecutor::registreCheck(const fiscal::PBaseCheck &check,
                                        const CheckSpool::Entry &entry)
{
    // A check that came the wrong way is still on disk: the next start sends it.
    QTKIT_ASSERT(QThread::currentThread() == thread(), { return; });
    // A stopping service sends nothing new: the check waits on disk for the next start.
    if (m_stopping)
        return;
    m_queue.append({entry, check});
    sendPending();
}

void TelvoServerExecutor::test()
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), { return; });
    if (m_stopping)
        return;
    if (m_busy) {
        m_testDue = true;
        return;
    }
    m_busy = true;
    m_testTimer->stop();
    m_serverAnswered = false;
    const bool found = findServer();
    const ServerTimings timings = ServerTimings::current();
    m_testTimer->start(found ? timings.testPeriodMs : timings.testRetryMs);
    m_busy = false;
    if (!m_queue.isEmpty()) {
        if (found)
            resendNow();
        else if (!m_resendTimer->isActive() && !m_sendDue)
            // Checks of an earlier run, or of a moment ago, that have not been tried yet.
            resendLater(!m_serverAnswered);
    }
    if (!m_statusRead) {
        // With the registration data read, or none when it could not be.
        m_statusRead = true;
        const QList<PendingCheck> registered = m_registered;
        m_registered.clear();
        for (const PendingCheck &pending : registered)
            handOverReceipt(pending);
    }
    runDeferred();
}

QPointer<QNetworkAccessManager> TelvoServerExecutor::networkManager()
{
    if (!m_manager)
        m_manager = new ServerAccessManager(this);
    return m_manager;
}

QUrl TelvoServerExecutor::buildUrl(const QString &path, bool local) const
{
    FscBusSettings settings;
    settings.load();
    QUrl url;
    url.setScheme((local ? settings.localHttps() : settings.globalHttps()).toLower());
    url.setHost(local ? settings.localIp() : settings.globalIp(), QUrl::DecodedMode);
    url.setPort(local ? settings.localPort() : settings.globalPort());
    url.setUserName(settings.remoteCashier(), QUrl::DecodedMode);
    url.setPassword(settings.remoteCashierPassword(), QUrl::DecodedMode);
    url.setPath(path, QUrl::DecodedMode);
    // Every character outside the unreserved set encoded, so that a value is read back
    // exactly as it stands in the settings.
    QByteArray query = "clientid=" + QUrl::toPercentEncoding(settings.fsClientId());
    const QString inn = settings.remoteInn();
    if (!inn.isEmpty())
        query += "&inn=" + QUrl::toPercentEncoding(inn);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QNetworkRequest TelvoServerExecutor::createRequest(QUrl &url)
{
    const QString credentials = url.userName(QUrl::FullyDecoded) + QLatin1Char(':')
                                + url.password(QUrl::FullyDecoded);
    warnOfClearCredentials(url);
    url.setUserInfo(QString());
    qWarning().noquote() << "Remote fiscal server:" << url.toString();
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Basic " + credentials.toUtf8().toBase64());
    request.setRawHeader("Accept-Encoding", "gzip");
    if (!m_caCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(tls.caCertificates() + m_caCertificates);
        request.setSslConfiguration(tls);
    }
    return request;
}

void TelvoServerExecutor::checkNetworkPolicy()
{
    m_endpoint = 0;
    FscBusSettings settings;
    settings.load();
    qWarning().noquote() << "Remote fiscal server settings:" << settings.logText();
    if (eligible(settings, true))
        m_endpoint |= LocalEndpoint;
    if (eligible(settings, false))
        m_endpoint |= GlobalEndpoint;
}

bool TelvoServerExecutor::checkFr(bool local)
{
    const QPointer<QNetworkAccessManager> manager = networkManager();
    if (!manager)
        return false;
    QUrl url = buildUrl(STATUS_PATH, local);
    const ReplyHandle reply(manager->get(createRequest(url)));
    if (!reply)
        return false;
    const int waitMs = ServerTimings::current().statusWaitMs;
    const bool finished = waitFor(reply.get(), waitMs);
    noteAnswer(reply.get());
    if (reply->error() != QNetworkReply::NoError) {
        bool inflated = false;
        logFailure(reply.get(), url, replyBody(reply.get(), &inflated));
        return false;
    }
    // Part of a status is no status.
    if (!finished) {
        qWarning().noquote() << "The remote fiscal server did not answer" << url.toString()
                             << "within" << waitMs << "ms";
        return false;
    }
    QVariantMap answer;
    if (!parseObject(reply.get(), answer))
        return false;
    // An answer without the status tells nothing of the register: what is known stays.
    if (!answer.value(StatusKey).canConvert<QVariantMap>()) {
        qWarning().noquote() << "The remote fiscal server answered" << url.toString()
                             << "without the cashbox status";
        return false;
    }
    FscFullState state;
    state.setMap(answer.value(StatusKey).toMap(), false);
    m_fullState = state;
    FscDeviceState device = FscDeviceState::snapshot();
    device.setFullState(state);

    bus::RelaydObject object;
    object.setName(fiscal::RegData::BUS_OBJECT_NAME);
    object.setContent(state.regData().toMap());
    object.setPublisher(QString::fromLatin1(core::zunderbus::BUS_NAME));
    object.setDateTime(QDateTime::currentDateTime());
    object.setStored(true);
    object.setPermanent(false);
    object.genUid();
    Q_EMIT publishObject(object);
    return true;
}

bool TelvoServerExecutor::findServer()
{
    if (!(m_endpoint & (LocalEndpoint | GlobalEndpoint)))
        checkNetworkPolicy();
    if ((m_endpoint & LocalEndpoint) && checkFr(true)) {
        m_endpoint = LocalEndpoint;
        return true;
    }
    if ((m_endpoint & GlobalEndpoint) && checkFr(false)) {
        m_endpoint = GlobalEndpoint;
        return true;
    }
    m_endpoint = 0;
    return false;
}

TelvoServerExecutor::PostResult TelvoServerExecutor::sendCheck(QVariantMap check,
                                                               const QString &sessionId)
{
    PostResult post;
    const QPointer<QNetworkAccessManager> manager = networkManager();
    if (!manager)
        return post;
    QVariantMap document = check.value(DocumentKey).toMap();
    document.insert(SessionIdKey, sessionId);
    check.insert(DocumentKey, document);

    if (!(m_endpoint & (LocalEndpoint | GlobalEndpoint)))
        findServer();
    QUrl url;
    if (m_endpoint & LocalEndpoint) {
        url = buildUrl(CHECK_PATH, true);
    } else if ((m_endpoint & GlobalEndpoint) && checkFr(false)) {
        url = buildUrl(CHECK_PATH, false);
    } else {
        qWarning() << "Invalid network policy";
        post.result = NoUsableEndpoint;
        return post;
    }
    QNetworkRequest request = createRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const ReplyHandle reply(manager->post(request, qtkit::JsonText::compact(check)));
    if (!reply)
        return post;
    if (!waitFor(reply.get(), ServerTimings::current().checkWaitMs)) {
        bool announced = false;
        const qint64 length = reply->rawHeader("Content-Length").toLongLong(&announced);
        if (announced && length > reply->bytesAvailable())
            waitFor(reply.get(), ServerTimings::current().bodyWaitMs);
    }
    noteAnswer(reply.get());
    if (reply->error() != QNetworkReply::NoError) {
        bool inflated = false;
        const QByteArray body = replyBody(reply.get(), &inflated);
        logFailure(reply.get(), url, body);
        post.result = RequestFailed;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 0)
            post.answer = errorAnswer(status, body, credentialsOf(reply->request()));
        return post;
    }
    QVariantMap parsed;
    if (!parseObject(reply.get(), parsed)) {
        post.result = NotJson;
        return post;
    }
    post.answer.json = parsed;
    const QVariantMap answerDocument = parsed.value(DocumentKey).toMap();
    post.result = NoResult;
    if (!answerDocument.contains(ResultKey))
        return post;
    quint32 result = 0;
    if (!readResult(answerDocument.value(ResultKey), result)) {
        // Read as a number, a text or a null would count as registered.
        qWarning().noquote() << "The remote fiscal server's result is not a whole number:"
                             << logExcerpt(qtkit::JsonText::compact(
                                                   {{ResultKey, answerDocument.value(ResultKey)}}),
                                           {});
        return post;
    }
    post.result = result;
    return post;
}

TelvoServerExecutor::Verdict TelvoServerExecutor::verdictOf(const PostResult &post)
{
    if (post.result == 0)
        return Verdict::Registered;
    if (isServerResult(post.result))
        return Verdict::Refused;
    if (post.result == NoResult
        || (post.result == RequestFailed && turnsDownTheCheck(post.answer.httpStatus)))
        return Verdict::TurnedDown;
    return Verdict::Failed;
}

void TelvoServerExecutor::sendPending()
{
    if (m_resendTimer->isActive())
        return;
    if (m_busy) {
        m_sendDue = true;
        return;
    }
    m_busy = true;
    while (!m_queue.isEmpty() && !m_stopping) {
        PendingCheck pending = m_queue.first();
        const Verdict verdict = registerPending(pending);
        if (verdict == Verdict::TurnedDown || verdict == Verdict::Failed) {
            m_queue.first() = pending;
            // Later, in order, after a fresh search: the server may have moved.
            m_endpoint = 0;
            resendLater(verdict == Verdict::Failed && !m_serverAnswered);
            break;
        }
        m_queue.removeFirst();
        m_resendDelayMs = 0;
    }
    if (m_queue.isEmpty())
        m_returnWatch->stop();
    m_busy = false;
    runDeferred();
}

TelvoServerExecutor::Verdict TelvoServerExecutor::registerPending(PendingCheck &pending)
{
    m_serverAnswered = false;
    PostResult post = sendCheck(pending.entry.body, pending.entry.sessionId);
    // Once more at once when the server said nothing of the check: the request may
    // just have been unlucky. An answer would only come again.
    if (verdictOf(post) == Verdict::Failed && !m_stopping)
        post = sendCheck(pending.entry.body, pending.entry.sessionId);
    Verdict verdict = verdictOf(post);
    if (verdict == Verdict::Registered) {
        // Kept until the receipt is delivered, so that a failing bus or a stop
        // between here and the printer loses no receipt.
        m_spool.setRegistered(pending.entry, post.answer.json);
        if (m_statusRead)
            handOverReceipt(pending);
        else
            m_registered.append(pending);
        return verdict;
    }
    const CheckSpool::Answer &answer = post.answer;
    // The body of an HTTP error is in the failure's own line already.
    qCritical().noquote() << "The remote fiscal server did not register the check"
                          << pending.entry.sessionId << "(result" << post.result << "), answer:"
                          << (answer.httpStatus != 0
                                      ? QStringLiteral("HTTP %1").arg(answer.httpStatus)
                                      : logExcerpt(qtkit::JsonText::compact(answer.json), {}));
    if (verdict == Verdict::TurnedDown) {
        m_spool.countRefusal(pending.entry);
        if (pending.entry.refusals < REFUSAL_LIMIT) {
            qWarning().noquote() << "The check" << pending.entry.sessionId << "was turned down"
                                 << pending.entry.refusals << "times of" << REFUSAL_LIMIT;
            return verdict;
        }
        verdict = Verdict::Refused;
    }
    if (verdict == Verdict::Refused)
        setAside(pending, answer);
    return verdict;
}

void TelvoServerExecutor::setAside(const PendingCheck &pending, const CheckSpool::Answer &answer)
{
    // The server's refusal is final: kept aside for whoever sorts it out, and the sales
    // behind it go on. It has no receipt to wait for.
    OwedReceipts::settle(pending.entry.sessionId);
    if (m_spool.setAside(pending.entry, answer)) {
        qCritical().noquote() << "The check" << pending.entry.sessionId << "is set aside in"
                              << m_spool.refusedFolder() << "with the server's answer;"
                              << "the checks behind it go on";
    }
}

void TelvoServerExecutor::resendLater(bool watchForTheServer)
{
    const ServerTimings timings = ServerTimings::current();
    m_resendDelayMs = m_resendDelayMs == 0 ? timings.resendFirstMs
                                           : qMin(m_resendDelayMs * 2, timings.resendMaxMs);
    m_resendTimer->start(m_resendDelayMs);
    if (!watchForTheServer)
        m_returnWatch->stop();
    else if (!m_returnWatch->isActive())
        m_returnWatch->start(endpoints());
}

void TelvoServerExecutor::noteAnswer(QNetworkReply *reply)
{
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        m_serverAnswered = true;
}

void TelvoServerExecutor::resendNow()
{
    m_resendTimer->stop();
    m_returnWatch->stop();
    m_resendDelayMs = 0;
    m_sendDue = true;
    runDeferred();
}

void TelvoServerExecutor::handOverReceipt(const PendingCheck &pending)
{
    if (!pending.check) {
        qCritical().noquote() << "The check" << pending.entry.sessionId
                              << "is registered, but its receipt cannot be made";
        m_spool.remove(pending.entry);
        OwedReceipts::settle(pending.entry.sessionId);
        return;
    }
    m_courier->deliver(pending.entry,
                       registeredCheckReceipt(*pending.check, pending.entry.answer,
                                              m_fullState.regData(), pending.entry.bso));
}

bool TelvoServerExecutor::waitFor(QNetworkReply *reply, int msecs)
{
    if (reply->isFinished())
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(msecs);
    loop.exec();
    // Ended neither by the reply nor by the limit: the application is leaving, and the
    // service with it. Nothing more goes out; what is not done waits on disk.
    if (!reply->isFinished() && limit.isActive())
        stop();
    return reply->isFinished();
}

void TelvoServerExecutor::logFailure(QNetworkReply *reply, const QUrl &url,
                                     const QByteArray &body) const
{
    qWarning().noquote() << "Remote fiscal server request failed:" << reply->error()
                         << reply->errorString() << url.toString()
                         << logExcerpt(body, credentialsOf(reply->request()));
}

void TelvoServerExecutor::warnOfClearCredentials(const QUrl &url)
{
    if (url.scheme() != QLatin1String("http") || isLoopback(url.host())
        || (url.userName().isEmpty() && url.password().isEmpty()))
        return;
    const QString endpoint = QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
    if (m_clearCredentialHosts.contains(endpoint))
        return;
    m_clearCredentialHosts.insert(endpoint);
    qWarning().noquote() << "The remote fiscal server" << endpoint
                         << "gets the cashier's credentials over plain HTTP: anyone on the way"
                            " can read them; use HTTPS";
}

void TelvoServerExecutor::runDeferred()
{
    if (m_testDue) {
        m_testDue = false;
        QTimer::singleShot(0, this, &TelvoServerExecutor::test);
    }
    if (m_sendDue) {
        m_sendDue = false;
        QTimer::singleShot(0, this, &TelvoServerExecutor::sendPending);
    }
}
