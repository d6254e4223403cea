/*
 * Holds the tasks of all clients in one list, in order of arrival. add() queues a task, takeHead()
 * hands out the oldest waiting one with its serial, and finish() uses that serial to store the
 * outcome. The client learns of it through takeUnannounced() or result(), and acknowledge() then
 * removes the entry. The public methods lock the mutex before touching the list; the private
 * helpers rely on their caller holding it.
 */
#include "vorncore/frtaskstore.h"

#include <QDebug>
#include <QMutexLocker>

namespace core {

FrTaskStore &FrTaskStore::instance()
{
    static FrTaskStore store;
    return store;
}

quint32 FrTaskStore::openClient()
{
    QMutexLocker lock(&m_mutex);
    return m_nextClient++;
}

void FrTaskStore::closeClient(quint32 client)
{
    clear(client);
}

quint8 FrTaskStore::add(quint32 client, const FrTask &task, const QByteArray &request,
                        const QByteArray &answer)
{
    QMutexLocker lock(&m_mutex);
    const int existing = indexOf(client, task.id());
    if (existing >= 0) {
        const Entry &entry = m_entries.at(existing);
        // The same id with the same bytes is a repeated request: its state is reported and nothing
        // is queued twice.
        if (entry.request == request)
            return entry.task.state();
        if (!isFinished(entry))
            return FrTaskState::AlreadyExists;
        // The client took the id up again for a new task without acknowledging the old one.
        m_entries.removeAt(existing);
    }
    // Eviction is tried only at the limit. Waiting, running and unannounced finished tasks are not
    // dropped, so a client holding only those gets Overflow.
    if (countOf(client) >= MaxTasksPerClient && !evictOldestAnnounced(client))
        return FrTaskState::Overflow;

    // The serial tells this entry from a later one with the same client and id.
    Entry entry {m_nextSerial++, client, task, request, answer, false};
    m_entries.append(entry);
    return task.state();
}

bool FrTaskStore::takeHead(FrTask &task, quint64 &serial)
{
    QMutexLocker lock(&m_mutex);
    for (Entry &entry : m_entries) {
        if (entry.task.state() == FrTaskState::Waiting) {
            // Marked under the same lock that found it, so that a second caller cannot take the
            // same task.
            entry.task.setState(FrTaskState::InProgress);
            task = entry.task;
            serial = entry.serial;
            return true;
        }
    }
    return false;
}

int FrTaskStore::waitingCount() const
{
    QMutexLocker lock(&m_mutex);
    int count = 0;
    for (const Entry &entry : m_entries)
        count += entry.task.state() == FrTaskState::Waiting ? 1 : 0;
    return count;
}

bool FrTaskStore::finish(quint64 serial, const FrTask &task, const QByteArray &answer)
{
    QMutexLocker lock(&m_mutex);
    for (Entry &entry : m_entries) {
        // No match means the entry was removed while the task ran, for example by closeClient();
        // the outcome is then discarded.
        if (entry.serial == serial && entry.task.state() == FrTaskState::InProgress) {
            // The state is replaced too, so the task must carry its final one: left InProgress, it
            // would not count as finished.
            entry.task = task;
            entry.answer = answer;
            entry.announced = false;
            return true;
        }
    }
    return false;
}

quint8 FrTaskStore::result(quint32 client, quint8 id, QByteArray &answer) const
{
    QMutexLocker lock(&m_mutex);
    answer.clear();
    const int index = indexOf(client, id);
    if (index < 0)
        return FrTaskState::NotFound;
    const Entry &entry = m_entries.at(index);
    if (isFinished(entry))
        answer = entry.answer;
    return entry.task.state();
}

quint8 FrTaskStore::acknowledge(quint32 client, quint8 id)
{
    QMutexLocker lock(&m_mutex);
    const int index = indexOf(client, id);
    if (index < 0)
        return FrTaskState::NotFound;
    const FrTask::State state = m_entries.at(index).task.state();
    // An unfinished task stays in the list, because finish() still has to find it.
    if (isFinished(m_entries.at(index)))
        m_entries.removeAt(index);
    return state;
}

void FrTaskStore::clear(quint32 client)
{
    QMutexLocker lock(&m_mutex);
    // Backwards, so that a removal does not shift entries still to be visited.
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries.at(i).client == client)
            m_entries.removeAt(i);
    }
}

QList<FrTaskStore::Finished> FrTaskStore::takeUnannounced(quint32 client)
{
    QMutexLocker lock(&m_mutex);
    QList<Finished> finished;
    for (Entry &entry : m_entries) {
        if (entry.client == client && isFinished(entry) && !entry.announced) {
            // Each outcome is handed out here once; from now on evictOldestAnnounced() may drop
            // the entry.
            entry.announced = true;
            finished.append({entry.task.id(), entry.task.state(), entry.answer});
        }
    }
    return finished;
}

bool FrTaskStore::isFinished(const Entry &entry)
{
    const FrTask::State state = entry.task.state();
    return state != FrTaskState::Waiting && state != FrTaskState::InProgress;
}

int FrTaskStore::indexOf(quint32 client, quint8 id) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).client == client && m_entries.at(i).task.id() == id)
            return i;
    }
    return -1;
}

int FrTaskStore::countOf(quint32 client) const
{
    int count = 0;
    for (const Entry &entry : m_entries)
        count += entry.client == client ? 1 : 0;
    return count;
}

bool FrTaskStore::evictOldestAnnounced(quint32 client)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries.at(i);
        if (entry.client == client && isFinished(entry) && entry.announced) {
            qWarning() << "Task buffer of client" << client << "full: unacknowledged task"
                       << entry.task.id() << "dropped";
            m_entries.removeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace core
