#pragma once

#include <QNetworkAccessManager>
#include <QPointer>

class QAbstractSocket;

// The network access of the remote fiscal server's client. A POST (a check) leaves in
// one write on a connection without Nagle's delay: Qt's own HTTP stack writes the headers
// first and fetches the body from the caller's thread afterwards, and the body then waits
// for the server's delayed acknowledgement of the headers, some 40 ms a check. Every other
// request is Qt's.
//
// The connection of an answer that leaves it open is kept for the next POST to the same
// server; the client sends one check at a time, so one is enough.
class ServerAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit ServerAccessManager(QObject *parent = nullptr);

    // The kept connection to the server of url, now the caller's; null when there is none.
    QAbstractSocket *takeConnection(const QUrl &url);
    // Keeps an open connection to the server of url for the next request.
    void keepConnection(const QUrl &url, QAbstractSocket *socket);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    static QString serverOf(const QUrl &url);
    void dropKept();

    QString m_keptFor;
    QPointer<QAbstractSocket> m_kept;
};
