#include "widgets/reports/receiptserver.h"

#include "ventrixtimings.h"
#include "widgets/reports/receiptserverreason.h"

#include "qtkit/runtimefolder.h"

#include <QDebug>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/stat.h>

namespace {

// How long a program that holds the socket name may take to accept a probe.
constexpr int ProbeMs = 1000;

// Whether a running program answers under the name; the socket file of one that crashed
// does not.
bool isServed(const QString &path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool served = probe.waitForConnected(ProbeMs);
    probe.abort();
    return served;
}

} // namespace

ReceiptServer::ReceiptServer(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_server(new QLocalServer(this))
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &ReceiptServer::listen);
    connect(m_server, &QLocalServer::newConnection, this, &ReceiptServer::newConnection);
    listen();
}

bool ReceiptServer::isListening() const
{
    return m_server->isListening();
}

QLocalSocket *ReceiptServer::nextPendingConnection()
{
    return m_server->nextPendingConnection();
}

void ReceiptServer::listen()
{
    qtkit::RuntimeFolder::Failure failure;
    const QString path = qtkit::RuntimeFolder::filePath(m_name, &failure);
    if (path.isEmpty()) {
        listenFailed(QStringLiteral("RECEIPT_SERVER_NOT_LISTENING %1: this account has no "
                                    "runtime folder, %2")
                             .arg(m_name, failure.text),
                     tr("Последний чек не показывается: у этой учётной записи нет своей папки "
                        "для приёма чеков (%1).")
                             .arg(ReceiptServerReason::folderText(failure)));
        return;
    }
    const QString holder = nameHolder(path);
    if (!holder.isEmpty()) {
        listenFailed(
                QStringLiteral("RECEIPT_SERVER_NAME_IN_USE %1: %2").arg(path, holder),
                tr("Последний чек не показывается: место %1 занято другой программой или файлом.")
                        .arg(path));
        return;
    }
    // Without access options: with them the socket is renamed into place, over whatever
    // took the name meanwhile. The folder keeps other accounts out.
    if (!m_server->listen(path)) {
        listenFailed(QStringLiteral("RECEIPT_SERVER_NOT_LISTENING %1: %2")
                             .arg(path, m_server->errorString()),
                     tr("Последний чек не показывается: %1 не открывается (%2).")
                             .arg(path, ReceiptServerReason::socketText(m_server->serverError())));
        return;
    }
    qWarning().noquote() << "RECEIPT_SERVER_LISTENING" << path;
    m_logged.clear();
    m_problem.clear();
    Q_EMIT problemChanged();
}

QString ReceiptServer::nameHolder(const QString &path)
{
    QString why;
    switch (qtkit::RuntimeFolder::entry(path, S_IFSOCK, &why)) {
    case qtkit::RuntimeFolder::Missing:
        return QString();
    case qtkit::RuntimeFolder::Foreign:
        return QStringLiteral("%1, not a socket of this account's").arg(why);
    case qtkit::RuntimeFolder::Own:
        break;
    }
    // Listening would take the name over from a program that still serves it.
    if (isServed(path))
        return QStringLiteral("a program serves it");
    // The socket file of a run that crashed would keep the name taken.
    if (!QFile::remove(path))
        return QStringLiteral("the socket that nobody serves cannot be removed");
    return QString();
}

void ReceiptServer::listenFailed(const QString &logLine, const QString &problem)
{
    // Said again only when it changes: the name is tried again every few seconds.
    if (logLine != m_logged) {
        qWarning().noquote() << logLine;
        m_logged = logLine;
    }
    const int retryMs = VentrixTimings::current().receiptServerRetryMs;
    const QString userText = problem + QLatin1Char(' ')
                             + tr("Новая попытка через %1 с.").arg((retryMs + 999) / 1000);
    if (userText != m_problem) {
        m_problem = userText;
        Q_EMIT problemChanged();
    }
    m_retry.start(retryMs);
}
