/*
 * Collects the text of Qt log messages in one static list, guarded by a mutex since any thread may
 * log, from the constructor that empties the list until the destructor puts the earlier handler
 * back.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Records every log message while it lives (one at a time per process).
class LogCatcher
{
public:
    LogCatcher()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        m_previous = qInstallMessageHandler(&LogCatcher::handle);
    }
    ~LogCatcher() { qInstallMessageHandler(m_previous); }

    QStringList messages() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }
    QString all() const { return messages().join(QLatin1Char('\n')); }

private:
    // Qt takes a plain function pointer, so this is static; messages are not passed on to
    // m_previous.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        QMutexLocker lock(&mutex());
        lines().append(message);
    }
    static QMutex &mutex()
    {
        static QMutex instance;
        return instance;
    }
    static QStringList &lines()
    {
        static QStringList instance;
        return instance;
    }

    QtMessageHandler m_previous = nullptr;
};
