#pragma once

#include "vornframe/frprotocol.h"
#include "vornframe/frtask.h"

#include <QByteArray>
#include <QList>
#include <QMutex>

namespace core {

// The register's task buffer, one per process, shared by the host workers (which add,
// answer and drop tasks for their clients) and the task worker (which executes them).
// Every client (a TCP connection, the serial line) has a part of its own, so that task
// ids of different clients never meet and one client's requests never touch another's
// tasks. All operations are atomic.
class FrTaskStore
{
public:
    // A client's part holds at most this many tasks.
    static constexpr int MaxTasksPerClient = 64;

    struct Finished
    {
        quint8 id;
        FrTask::State state;
        QByteArray answer;
    };

    static FrTaskStore &instance();

    quint32 openClient();
    // Drops every task of the client; one under execution is forgotten when it ends.
    void closeClient(quint32 client);

    // Queues a task (its state Waiting), or keeps it finished (Done or Failed, with its
    // answer) when it cannot be executed. A request repeated byte for byte changes
    // nothing. Returns the task's state, or FrTaskState::AlreadyExists or
    // FrTaskState::Overflow.
    quint8 add(quint32 client, const FrTask &task, const QByteArray &request,
               const QByteArray &answer = QByteArray());

    // The oldest waiting task, now in progress; false when none waits.
    bool takeHead(FrTask &task, quint64 &serial);
    // How many tasks wait for execution.
    int waitingCount() const;
    // Stores the outcome of the task in progress with that serial; false when its
    // client dropped it meanwhile.
    bool finish(quint64 serial, const FrTask &task, const QByteArray &answer);

    // The state of a task and, once it is finished, its answer; FrTaskState::NotFound
    // when there is no such task.
    quint8 result(quint32 client, quint8 id, QByteArray &answer) const;
    // Removes a finished task; its state, or FrTaskState::NotFound, or the state of an
    // unfinished task, which stays.
    quint8 acknowledge(quint32 client, quint8 id);
    // Drops every task of the client.
    void clear(quint32 client);

    // Finished tasks of the client not yet announced, each handed out once.
    QList<Finished> takeUnannounced(quint32 client);

private:
    struct Entry
    {
        quint64 serial;
        quint32 client;
        FrTask task;
        QByteArray request;
        QByteArray answer;
        bool announced = false;
    };

    FrTaskStore() = default;
    static bool isFinished(const Entry &entry);
    int indexOf(quint32 client, quint8 id) const;
    int countOf(quint32 client) const;
    bool evictOldestAnnounced(quint32 client);

    mutable QMutex m_mutex;
    QList<Entry> m_entries;
    quint64 m_nextSerial = 1;
    quint32 m_nextClient = 1;
};

} // namespace core
