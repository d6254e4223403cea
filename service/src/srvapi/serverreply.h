#pragma once

#include "srvapi/httpresponseparser.h"

#include <QAbstractSocket>
#include <QNetworkReply>
#include <QPointer>

class ServerAccessManager;

// One POST of ServerAccessManager as a QNetworkReply: the request goes out in one write on
// a connection without Nagle's delay, the answer comes in as Qt's own replies bring it
// (headers, then the body as it arrives) and fails as they do, an HTTP error status
// included.
//
// A kept connection that the server closed meanwhile is replaced once, as long as no
// byte of the answer has come.
class ServerReply : public QNetworkReply
{
    Q_OBJECT
public:
    // Starts from the event loop: nothing is emitted before the caller has the reply.
    ServerReply(ServerAccessManager *manager, const QNetworkRequest &request,
                const QByteArray &body);
    ~ServerReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    static QByteArray requestBytes(const QNetworkRequest &request, const QByteArray &body);

    void start();
    void connectToServer();
    void send();
    void readAnswer();
    void connectionEnded();
    void socketFailed(QAbstractSocket::SocketError error);
    void takeHeaders();
    void complete();
    void fail(NetworkError code, const QString &text);
    // Hands the connection back to the manager when keep allows, and lets go of it.
    void releaseSocket(bool keep);

    QPointer<ServerAccessManager> m_manager;
    QByteArray m_request;
    QAbstractSocket *m_socket = nullptr;
    bool m_reused = false;
    HttpResponseParser m_parser;
    QByteArray m_data;
};
