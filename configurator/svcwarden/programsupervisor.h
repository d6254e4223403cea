#pragma once

#include "svcwarden/servicequeue.h"

#include <QHash>
#include <QObject>
#include <QStringList>

class QProcess;
class QTimer;

namespace svcwarden {

// Runs the programs of a queue with the rights of the queue's owner and keeps them running:
// a program that ends is started again after WardenTimings::restartDelayMs, one that is not
// found, or whose owner has no account, is logged and left out until the queue changes. A new queue
// stops what it no longer names and starts what it adds; a program whose row did not change runs on
// undisturbed. Programs are stopped with SIGTERM and killed when they have not ended STOP_WAIT_MS
// later.
class ProgramSupervisor : public QObject
{
    Q_OBJECT
public:
    static constexpr int STOP_WAIT_MS = 10000;

    // Programs without a path of their own are looked for in these folders, in order.
    explicit ProgramSupervisor(const QStringList &folders, QObject *parent = nullptr);
    ~ProgramSupervisor() override;

    void run(const ServiceQueue &queue);
    // Blocks until every program has ended.
    void stopAll();

    // The queue names of the programs that run now.
    QStringList running() const;

Q_SIGNALS:
    void started(const QString &name, qint64 pid);
    void ended(const QString &name);

private:
    struct Entry
    {
        ServiceQueue::Program program;
        QString defaultExePath;
        uid_t owner = 0;
        QProcess *process = nullptr;
        QTimer *restart = nullptr;
    };

    void start(Entry *entry);
    void scheduleRestart(Entry *entry);
    void remove(const QString &name);

    QStringList m_folders;
    QHash<QString, Entry *> m_entries;
};

} // namespace svcwarden
