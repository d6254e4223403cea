#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace till {

// Asks a server of the server link, over HTTPS or plain HTTP, on behalf of the current
// session (AppSession::currentSession).
//
// A request is a GET of <scheme>://<host>:<port><path>?ownSerial=<own serial> with the
// header "Authorization: Basic" of the session's login and password (UTF-8); its answer
// is a JSON object. Redirects are not followed and TLS errors are never ignored. The
// password travels in that header only; no log line and no URL holds it. A server
// reached over plain HTTP is warned of once.
//
// Each request ends exactly once, from the event loop after get() has returned: with the
// answer, or with an error map
//   "resultCode"         the server's own code, or a Failure of ours
//   "resultDescription"  the server's own text, or ours for a failure found here; missing
//                        when the server's error answer has no text
//   "httpStatus"         the HTTP status, when an HTTP answer came
// An answer is an error when its status is not 2xx or when it holds a "resultCode" other
// than 0; the server's error object is passed on as it is, the keys above added where it
// lacks them. A request that takes longer than TillTimings::requestTimeoutMs in all ends
// as TimedOut. A manager destroyed first drops its requests without a word.
class HttpsAccessManager : public QObject
{
    Q_OBJECT
public:
    enum Failure {
        NoAddress = -1,
        BadLogin = -2,
        Unreachable = -3,
        TlsRefused = -4,
        TimedOut = -5,
        UnreadableAnswer = -6,
        ServerRefused = -7,
    };

    static const QString RESULT_CODE_KEY;
    static const QString RESULT_DESCRIPTION_KEY;
    static const QString HTTP_STATUS_KEY;
    // Query key of the session's own serial.
    static const QString OWN_SERIAL_KEY;

    // The answers are a few kilobytes; a larger one is cut off while it comes.
    static constexpr qint64 MAX_ANSWER_BYTES = 1024 * 1024;

    explicit HttpsAccessManager(QObject *parent = nullptr);
    ~HttpsAccessManager() override;

    QString host() const { return m_host; }
    void setHost(const QString &host) { m_host = host; }
    // 0: the scheme's own port.
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    // "https" (also when empty) or "http", in any case.
    QString scheme() const { return m_scheme; }
    void setScheme(const QString &scheme) { m_scheme = scheme; }

    // Tests only: certificate authorities trusted beside the system's.
    void setCaCertificatesForTest(const QList<QSslCertificate> &certificates)
    {
        m_caCertificates = certificates;
    }

protected:
    // What is wrong with an answer; empty when nothing is. A wrong answer ends the
    // request as UnreadableAnswer.
    using Check = std::function<QString(const QVariantMap &answer)>;
    using Done = std::function<void(bool ok, const QVariantMap &answerOrError)>;

    // Returns at once; done is called later, once.
    void get(const QString &path, const Check &check, const Done &done);
    static QVariantMap failure(Failure code, const QString &description);

private:
    struct Pending;

    // An invalid URL and the reason when the address or the login cannot make a request.
    QUrl requestUrl(const QString &path, const QString &ownSerial, QVariantMap *problem) const;
    void warnOfPlainHttp(const QUrl &url);
    // The answer, or the error map when ok comes back false.
    QVariantMap outcome(QNetworkReply *reply, const Pending &pending, bool *ok) const;
    void complete(QNetworkReply *reply, const std::shared_ptr<Pending> &pending, bool ok,
                  const QVariantMap &answerOrError);
    // what: the request, for the log.
    void deliver(const QString &what, const Done &done, bool ok, const QVariantMap &answerOrError);

    QNetworkAccessManager *m_network;
    QString m_host;
    quint16 m_port = 0;
    QString m_scheme;
    QList<QSslCertificate> m_caCertificates;
    QSet<QString> m_plainHttpWarned;
};

} // namespace till
