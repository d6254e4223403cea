#pragma once

#include "support/stubhttpreply.h"
#include "support/stubhttprequest.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>

#include <memory>

class QTcpServer;

// A server on loopback, over HTTP or HTTPS, that stands in for a real one in tests.
//
// It keeps every request it gets. A request that the server does not refuse gets the
// reply scripted next for its path, if any, before its usual one; a scripted reply
// marked asUsual gets the usual status and body with its own kind and delay.
class StubHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit StubHttpServer(QObject *parent = nullptr);
    ~StubHttpServer() override;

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

    // The next request on path gets this.
    void script(const QString &path, const StubHttpReply &reply);

    QList<StubHttpRequest> requests(const QString &path = QString()) const;
    int requestCount(const QString &path) const;
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestHandled(const QString &path);

protected:
    // True and the refusal filled when the request is not let in; scripts do not apply.
    virtual bool refused(const StubHttpRequest &request, StubHttpReply *refusal) const;
    virtual StubHttpReply usualReply(const StubHttpRequest &request) = 0;

private:
    bool startListening(quint16 port);
    StubHttpReply handle(const StubHttpRequest &request);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QSslCertificate m_certificate;
    QSslKey m_key;
    quint16 m_port = 0;
    QString m_error;
    QMap<QString, QList<StubHttpReply>> m_scripts;
    QList<StubHttpRequest> m_requests;
};
