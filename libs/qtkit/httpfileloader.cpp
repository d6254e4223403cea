#include "qtkit/httpfileloader.h"

#include "qtkit/kittimings.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

namespace qtkit {

HttpFileLoader *HttpFileLoader::download(const QUrl &url, const QString &savePath,
                                         QObject *receiver, const char *slot, qint64 bufferSize)
{
    auto *loader = new HttpFileLoader(url, savePath);
    if (!receiver || !connect(loader, SIGNAL(finished(QString)), receiver, slot)) {
        qWarning() << "No download of" << url.toDisplayString(QUrl::RemoveUserInfo)
                   << "without a receiver to call back";
        delete loader;
        return nullptr;
    }
    connect(receiver, &QObject::destroyed, loader, &HttpFileLoader::abandon);
    loader->start(bufferSize);
    return loader;
}

HttpFileLoader::HttpFileLoader(const QUrl &url, const QString &savePath)
    : m_url(url)
    , m_savePath(savePath)
    , m_timer(new QTimer(this))
{ }

HttpFileLoader::~HttpFileLoader()
{
    stop();
}

void HttpFileLoader::start(qint64 bufferSize)
{
    if (!m_url.isValid()) {
        fail(QStringLiteral("invalid address: %1").arg(m_url.errorString()));
        return;
    }
    m_file = std::make_unique<QSaveFile>(m_savePath);
    // Unbuffered, so that a full disk fails the write that meets it: a buffered write only
    // fails in the flush of the commit, which then puts a short file in the target's place.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        fail(QStringLiteral("cannot write %1: %2").arg(m_savePath, m_file->errorString()));
        return;
    }
    auto *manager = new QNetworkAccessManager(this);
    m_reply = manager->get(QNetworkRequest(m_url));
    m_reply->setReadBufferSize(bufferSize);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpFileLoader::saveBody);
    connect(m_reply, &QNetworkReply::finished, this, &HttpFileLoader::replyFinished);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("no complete answer within %1 ms").arg(m_timer->interval()));
    });
    m_timer->start(KitTimings::current().downloadTimeoutMs);
}

void HttpFileLoader::saveBody()
{
    const QByteArray chunk = m_reply->readAll();
    if (m_file->write(chunk) == chunk.size())
        m_written += chunk.size();
    else
        fail(QStringLiteral("cannot write %1: %2").arg(m_savePath, m_file->errorString()));
}

void HttpFileLoader::replyFinished()
{
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(m_reply->errorString());
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        fail(QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    saveBody();
    if (m_done)
        return;
    const qint64 size = m_file->size();
    if (size != m_written) {
        fail(QStringLiteral("cannot write %1: %2 of %3 bytes written")
                     .arg(m_savePath)
                     .arg(size)
                     .arg(m_written));
        return;
    }
    if (!m_file->commit()) {
        fail(QStringLiteral("cannot write %1: %2").arg(m_savePath, m_file->errorString()));
        return;
    }
    qDebug().noquote() << "Downloaded" << m_url.toDisplayString(QUrl::RemoveUserInfo) << "into"
                       << m_savePath << size << "bytes";
    stop();
    callBack(m_savePath);
}

void HttpFileLoader::fail(const QString &reason)
{
    if (!stop())
        return;
    qWarning().noquote() << "Download of" << m_url.toDisplayString(QUrl::RemoveUserInfo)
                         << "failed:" << reason;
    callBack(QString());
}

bool HttpFileLoader::stop()
{
    if (m_done)
        return false;
    m_done = true;
    m_timer->stop();
    if (m_reply) {
        // Aborting finishes the reply at once; that end is not a result any more.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    // Without a commit the scratch file goes and the target stays as it was.
    m_file.reset();
    return true;
}

void HttpFileLoader::callBack(const QString &fileName)
{
    // A receiver may start the next download from its slot: never call it from inside
    // download(), nor from inside a network signal.
    QMetaObject::invokeMethod(
            this,
            [this, fileName] {
                Q_EMIT finished(fileName);
                deleteLater();
            },
            Qt::QueuedConnection);
}

void HttpFileLoader::abandon()
{
    // Once it has ended, the pending call-back deletes the loader.
    if (!stop())
        return;
    qDebug().noquote() << "Download of" << m_url.toDisplayString(QUrl::RemoveUserInfo)
                       << "dropped: nobody waits for it";
    deleteLater();
}

} // namespace qtkit
