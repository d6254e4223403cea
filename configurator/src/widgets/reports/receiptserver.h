#pragma once

#include <QObject>
#include <QTimer>

class QLocalServer;
class QLocalSocket;

// The local socket on which other programs of the running account announce receipt
// pictures: the name in the account's own runtime folder (qtkit::RuntimeFolder), which no
// other account can enter. A socket of the account's own that nobody serves any more is
// replaced; a name that something else holds (a program that serves it, a file, another
// account's entry) is left alone and tried again every receiptServerRetryMs, and so is a
// folder that cannot be had. What keeps it from listening is logged once, and said in
// problem() for the page.
class ReceiptServer : public QObject
{
    Q_OBJECT
public:
    ReceiptServer(const QString &name, QObject *parent);

    bool isListening() const;
    QLocalSocket *nextPendingConnection();
    // Why it does not listen, in the user's words; empty while it listens.
    QString problem() const { return m_problem; }

Q_SIGNALS:
    void newConnection();
    void problemChanged();

private:
    void listen();
    // Why the name cannot be taken; empty when it is free or was a stale socket now gone.
    QString nameHolder(const QString &path);
    void listenFailed(const QString &logLine, const QString &problem);

    const QString m_name;
    QLocalServer *m_server;
    QTimer m_retry;
    QString m_problem;
    QString m_logged;
};
