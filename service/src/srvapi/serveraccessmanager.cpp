/*
 * Sends each HTTP or HTTPS POST through a ServerReply and leaves the other requests to Qt. Between
 * POSTs at most one idle connection waits here: a starting reply asks for it with takeConnection,
 * and a completed one returns it through keepConnection. While it waits, the manager owns it and
 * listens for signs that it has gone stale.
 */
#include "srvapi/serveraccessmanager.h"

#include "srvapi/serverreply.h"

#include <QSslSocket>

ServerAccessManager::ServerAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
{ }

QAbstractSocket *ServerAccessManager::takeConnection(const QUrl &url)
{
    if (!m_kept || m_keptFor != serverOf(url)) {
        dropKept();
        return nullptr;
    }
    QAbstractSocket *socket = m_kept;
    m_kept = nullptr;
    // Otherwise a later signal of this socket, by then in the caller's hands, would drop whichever
    // connection is kept at that time.
    disconnect(socket, nullptr, this, nullptr);
    const auto *tls = qobject_cast<QSslSocket *>(socket);
    // Closed by the server while it waited, or out of step with it.
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0
        || (tls && !tls->isEncrypted())) {
        delete socket;
        return nullptr;
    }
    return socket;
}

void ServerAccessManager::keepConnection(const QUrl &url, QAbstractSocket *socket)
{
    dropKept();
    socket->setParent(this);
    m_kept = socket;
    m_keptFor = serverOf(url);
    // A connection that ends, or that brings bytes nobody asked for, is of no further use.
    connect(socket, &QAbstractSocket::disconnected, this, &ServerAccessManager::dropKept);
    connect(socket, &QIODevice::readyRead, this, &ServerAccessManager::dropKept);
}

QNetworkReply *ServerAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                  QIODevice *outgoingData)
{
    const QString scheme = request.url().scheme();
    if (op != PostOperation
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    const QByteArray body = outgoingData ? outgoingData->readAll() : QByteArray();
    return new ServerReply(this, request, body);
}

QString ServerAccessManager::serverOf(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                        | QUrl::RemoveFragment);
}

// Signals are cut before abort, whose disconnected would lead back here; deletion waits because
// the socket may be the one signalling.
void ServerAccessManager::dropKept()
{
    if (!m_kept)
        return;
    m_kept->disconnect(this);
    m_kept->abort();
    m_kept->deleteLater();
    m_kept = nullptr;
}
