#include "srvapi/telvoserverexecutor.h"

#include "frtasks/fscdevicestate.h"
#include "fscbussettings.h"
#include "srvapi/checkreceipt.h"
#include "srvapi/replybody.h"

#include "relayd/relaydobject.h"
#include "slipprint/textprinterdocument.h"
#include "taxpapers/regdata.h"
#include "zunderclient/zunderbus.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace {

const QString DocumentKey = QStringLiteral("document");
const QString ResultKey = QStringLiteral("result");
const QString SessionIdKey = QStringLiteral("sessionId");
const QString StatusKey = QStringLiteral("cashboxStatus");

// The BSO flag of the registration data: the register works for strict-reporting forms.
constexpr quint16 BsoRegistrationFlag = 0x10;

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

QByteArray compactJson(const QVariantMap &map)
{
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
}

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
{
    m_testTimer->setSingleShot(true);
    connect(m_testTimer, &QTimer::timeout, this, &TelvoServerExecutor::test);

    for (const CheckSpool::Entry &entry : m_spool.load()) {
        const fiscal::PBaseCheck check = fiscal::BaseCheck::fromMap(entry.check);
        if (!check) {
            qCritical().noquote() << "The closed check" << entry.file
                                  << "cannot be restored; it is sent without a receipt";
        }
        m_queue.append({entry, check});
    }
    if (!m_queue.isEmpty()) {
        qWarning() << m_queue.size()
                   << "closed checks from an earlier run wait for the remote fiscal server";
    }
}

TelvoServerExecutor::~TelvoServerExecutor()
{
    m_testTimer->stop();
    // Checks closed just before the service stopped may still be on their way here: they
    // go to disk now, and to the server after the next start.
    m_stopping = true;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

QString TelvoServerExecutor::regNumber() const
{
    return m_fullState.regData().regNumeber();
}

void TelvoServerExecutor::registreCheck(fiscal::PBaseCheck check)
{
    if (!check)
        return;
    FscBusSettings settings;
    settings.load();
    check->setUserInn(settings.remoteInn());
    check->setRegNumber(settings.frRegNumber());

    PendingCheck pending;
    pending.check = check;
    pending.entry.bso
            = (m_fullState.regData().cashboxRegistrationFlags() & BsoRegistrationFlag) != 0;
    pending.entry.body = check->toMap(pending.entry.bso, false);
    pending.entry.check = check->toMap(pending.entry.bso, true);
    pending.entry.sessionId = sessionId(pending.entry.body);
    // On disk before it leaves, so that neither a failure nor a restart loses it.
    if (!m_spool.add(pending.entry))
        qCritical() << "The closed check is not kept on disk; it is lost if the service stops"
                       " before the server registers it";
    m_queue.append(pending);
    if (!m_stopping)
        sendPending();
}

void TelvoServerExecutor::test()
{
    if (m_busy) {
        m_testDue = true;
        return;
    }
    m_busy = true;
    m_testTimer->stop();
    const bool found = findServer();
    m_testTimer->start(found ? m_timing.testPeriodMs : m_timing.testRetryMs);
    m_busy = false;
    if (found && !m_queue.isEmpty())
        m_sendDue = true;
    runDeferred();
}

QPointer<QNetworkAccessManager> TelvoServerExecutor::networkManager()
{
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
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
    if (!settings.localIp().trimmed().isEmpty() && !settings.localHttps().isEmpty()
        && settings.localPort() != 0)
        m_endpoint |= LocalEndpoint;
    if (!settings.globalIp().trimmed().isEmpty() && !settings.globalHttps().isEmpty()
        && settings.globalPort() != 0)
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
    const bool finished = waitFor(reply.get(), m_timing.statusWaitMs);
    if (reply->error() != QNetworkReply::NoError) {
        logFailure(reply.get(), url);
        return false;
    }
    // Part of a status is no status.
    if (!finished) {
        qWarning().noquote() << "The remote fiscal server did not answer" << url.toString()
                             << "within" << m_timing.statusWaitMs << "ms";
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
    emit publishObject(object);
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

quint32 TelvoServerExecutor::sendCheck(QVariantMap check, QVariantMap &answer,
                                       const QString &sessionId, bool &retry)
{
    retry = true;
    const QPointer<QNetworkAccessManager> manager = networkManager();
    if (!manager)
        return NoRequest;
    QVariantMap document = check.value(DocumentKey).toMap();
    document.insert(SessionIdKey, sessionId);
    check.insert(DocumentKey, document);
    answer.clear();

    if (!(m_endpoint & (LocalEndpoint | GlobalEndpoint)))
        findServer();
    QUrl url;
    if (m_endpoint & LocalEndpoint) {
        url = buildUrl(CHECK_PATH, true);
    } else if ((m_endpoint & GlobalEndpoint) && checkFr(false)) {
        url = buildUrl(CHECK_PATH, false);
    } else {
        qWarning() << "Invalid network policy";
        return NoUsableEndpoint;
    }
    QNetworkRequest request = createRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const ReplyHandle reply(manager->post(request, compactJson(check)));
    if (!reply)
        return NoRequest;
    if (!waitFor(reply.get(), m_timing.checkWaitMs)) {
        bool announced = false;
        const qint64 length = reply->rawHeader("Content-Length").toLongLong(&announced);
        if (announced && length > reply->bytesAvailable())
            waitFor(reply.get(), m_timing.bodyWaitMs);
    }
    if (reply->error() != QNetworkReply::NoError) {
        logFailure(reply.get(), url);
        return RequestFailed;
    }
    QVariantMap parsed;
    if (!parseObject(reply.get(), parsed))
        return NotJson;
    retry = false;
    answer = parsed;
    const QVariantMap answerDocument = answer.value(DocumentKey).toMap();
    if (!answerDocument.contains(ResultKey))
        return NoResult;
    return answerDocument.value(ResultKey).toUInt();
}

void TelvoServerExecutor::sendPending()
{
    if (m_busy) {
        m_sendDue = true;
        return;
    }
    m_busy = true;
    while (!m_queue.isEmpty()) {
        PendingCheck pending = m_queue.first();
        if (!registerPending(pending)) {
            // Later, in order, after a fresh search: the server may have moved.
            m_endpoint = 0;
            if (!m_testTimer->isActive() || m_testTimer->remainingTime() > m_timing.testRetryMs)
                m_testTimer->start(m_timing.testRetryMs);
            break;
        }
        m_queue.removeFirst();
    }
    m_busy = false;
    runDeferred();
}

bool TelvoServerExecutor::registerPending(PendingCheck &pending)
{
    QVariantMap answer;
    bool retry = false;
    quint32 result = sendCheck(pending.entry.body, answer, pending.entry.sessionId, retry);
    if (retry)
        result = sendCheck(pending.entry.body, answer, pending.entry.sessionId, retry);
    if (result == 0) {
        printReceipt(pending, answer);
        m_spool.remove(pending.entry);
        return true;
    }
    qCritical().noquote() << "The remote fiscal server did not register the check"
                          << pending.entry.sessionId << "(result" << result
                          << "), answer:" << compactJson(answer);
    if (!isServerResult(result))
        return false;
    // The server's own refusal is final: kept aside for whoever sorts it out.
    m_spool.setAside(pending.entry, answer);
    return true;
}

void TelvoServerExecutor::printReceipt(PendingCheck &pending, const QVariantMap &answer)
{
    if (!pending.check) {
        qCritical().noquote() << "The check" << pending.entry.sessionId
                              << "is registered, but its receipt cannot be made";
        return;
    }
    emit print(registeredCheckReceipt(*pending.check, answer, m_fullState.regData(),
                                      pending.entry.bso));
}

QString TelvoServerExecutor::sessionId(const QVariantMap &check) const
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(compactJson(check));
    hash.addData(QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8());
    // Two sales of the same content in the same second are two checks all the same.
    hash.addData(QUuid::createUuid().toRfc4122());
    return QString::fromLatin1(hash.result().toBase64());
}

bool TelvoServerExecutor::waitFor(QNetworkReply *reply, int msecs)
{
    if (reply->isFinished())
        return true;
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
    return reply->isFinished();
}

void TelvoServerExecutor::logFailure(QNetworkReply *reply, const QUrl &url) const
{
    bool inflated = false;
    const QByteArray body = replyBody(reply, &inflated);
    qWarning().noquote() << "Remote fiscal server request failed:" << reply->error()
                         << reply->errorString() << url.toString() << QString::fromUtf8(body);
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
