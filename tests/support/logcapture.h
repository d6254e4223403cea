#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Records every message of Qt's message log, from any thread, while it exists, and
// passes each on to the handler that was installed before. One at a time per process.
//
//     LogCapture log;
//     ... run the code ...
//     QVERIFY(!log.contains("secret"));
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    QStringList messages() const;
    bool contains(const QString &text) const;
    int count(const QString &text) const;
    void clear();

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    mutable QMutex m_mutex;
    QStringList m_messages;
    QtMessageHandler m_previous;
};
