#pragma once

#include <QObject>
#include <QUrl>

#include <memory>

class QNetworkReply;
class QSaveFile;
class QTimer;

namespace qtkit {

// Downloads one URL into a file. The body goes into a scratch file beside the target,
// which takes the target's place only once the whole body has come: a failed download
// never leaves a partial file, and an older file under that name stays as it was.
class HttpFileLoader : public QObject
{
    Q_OBJECT
public:
    // Fetches url within KitTimings::downloadTimeoutMs and calls receiver's slot, given as
    // SLOT(name(QString)), exactly once and
    // never before this call has returned: with savePath when the body is saved there, with
    // an empty text on any failure (the reason is logged). At most bufferSize bytes of the
    // body are held in memory at a time (0: no limit). The download is dropped when the
    // receiver is destroyed. Returns the loader, which deletes itself once it has called
    // back; the caller may ignore it. Returns null, logging why, when the slot does not fit.
    static HttpFileLoader *download(const QUrl &url, const QString &savePath, QObject *receiver,
                                    const char *slot, qint64 bufferSize);

    ~HttpFileLoader() override;

Q_SIGNALS:
    void finished(const QString &fileName);

private:
    HttpFileLoader(const QUrl &url, const QString &savePath);

    void start(qint64 bufferSize);
    void saveBody();
    void replyFinished();
    void fail(const QString &reason);
    // Ends the transfer and drops the scratch file; false when it had ended already.
    bool stop();
    void callBack(const QString &fileName);
    void abandon();

    QUrl m_url;
    QString m_savePath;
    QNetworkReply *m_reply = nullptr;
    QTimer *m_timer;
    std::unique_ptr<QSaveFile> m_file;
    qint64 m_written = 0;
    bool m_done = false;
};

} // namespace qtkit
