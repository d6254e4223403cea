/*
 * Puts a static handler into Qt's message log, which finds the living instance through current,
 * stores the text and passes the message on. currentMutex guards that pointer and m_mutex the
 * list; handle takes them in this order.
 */
#include "support/logcapture.h"

namespace {

LogCapture *current = nullptr;
// Recursive: a handler further down may log in turn.
QRecursiveMutex currentMutex;

} // namespace

LogCapture::LogCapture()
{
    QMutexLocker locker(&currentMutex);
    Q_ASSERT(!current);
    current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    // Waits for a message being handled in another thread, so the instance does not vanish under
    // it.
    QMutexLocker locker(&currentMutex);
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

QStringList LogCapture::messages() const
{
    QMutexLocker locker(&m_mutex);
    return m_messages;
}

bool LogCapture::contains(const QString &text) const
{
    return count(text) > 0;
}

int LogCapture::count(const QString &text) const
{
    QMutexLocker locker(&m_mutex);
    int found = 0;
    for (const QString &message : m_messages)
        found += message.contains(text) ? 1 : 0;
    return found;
}

void LogCapture::clear()
{
    QMutexLocker locker(&m_mutex);
    m_messages.clear();
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker locker(&currentMutex);
    if (!current)
        return;
    {
        // Released before the previous handler runs: m_mutex is not recursive, and a handler
        // calling back into this object would deadlock.
        QMutexLocker own(&current->m_mutex);
        current->m_messages.append(message);
    }
    if (current->m_previous)
        current->m_previous(type, context, message);
}
