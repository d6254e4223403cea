#pragma once

#include "svcwarden/servicequeue.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <vector>

class QProcess;
class QTimer;

namespace svcwarden {

class ListenerStore;

// Runs the programs of a queue with the rights of the queue's owner (see AccountProcess) and
// keeps them running: a program that ends is started again after a wait (see WardenTimings)
// that grows while it keeps ending soon after its start, so that a program that cannot run
// (a second instance, a broken setting) neither eats the computer nor fills the log: that
// it keeps ending is logged once, and once more when it runs steadily again. A program that
// cannot be started is tried again the same way: one that is not found (replaced by an
// upgrade, or on a folder not mounted yet), whose owner has no account, or that accounts
// other than the queue's owner and root could have changed (see TrustedPath), since it runs
// with the owner's rights as the queue does. A new queue stops what it no longer names and
// starts what it adds; a program whose row did not change runs on undisturbed. Programs are
// stopped with SIGTERM and killed when they have not ended STOP_WAIT_MS later; a program
// whose warden dies ends with it. The listening sockets that systemd passed to the warden for
// a program (named after it, see qtkit::SocketActivation) are passed to each of its starts,
// whoever the queue's owner is, and those the program hands over (see ListenerStore) to its
// starts as the same owner; both are held while the warden runs, also while the queue does
// not name the program: its port stays taken in the other operating mode.
class ProgramSupervisor : public QObject
{
    Q_OBJECT
public:
    static constexpr int STOP_WAIT_MS = 10000;

    // The listening sockets systemd passed, by the name of the program they are for (see
    // ServiceQueue::Program::socketName).
    using HeldSockets = QHash<QString, std::vector<int>>;

    // Programs without a path of their own are looked for in these folders, in order. The
    // supervisor holds the held sockets from then on.
    explicit ProgramSupervisor(const QStringList &folders, const HeldSockets &held = {},
                               QObject *parent = nullptr);
    ~ProgramSupervisor() override;

    void run(const ServiceQueue &queue);
    // Blocks until every program has ended.
    void stopAll();

    // The queue names of the programs that run now.
    QStringList running() const;

Q_SIGNALS:
    void started(const QString &name, qint64 pid);
    void ended(const QString &name);
    // The program is started again waitMs from now.
    void restartScheduled(const QString &name, int waitMs);

private:
    struct Entry
    {
        ServiceQueue::Program program;
        QString defaultExePath;
        uid_t owner = 0;
        QProcess *process = nullptr;
        QTimer *restart = nullptr;
        // Tells when the program has run long enough to count as running steadily.
        QTimer *steady = nullptr;
        ListenerStore *listeners = nullptr;
        QElapsedTimer sinceStart;
        // Its ends since it last ran steadily, the last one included.
        int endsInARow = 0;
        // That it keeps ending has been logged.
        bool keepsEnding = false;
    };

    void start(Entry *entry);
    // how: "ended with exit code 1" and the like.
    void programEnded(Entry *entry, const QString &how);
    void runsSteadily(Entry *entry);
    // why: for the log.
    void remove(const QString &name, const QString &why);
    static void destroy(Entry *entry);
    ListenerStore *listenersOf(const ServiceQueue::Program &program);

    QStringList m_folders;
    HeldSockets m_held;
    QHash<QString, Entry *> m_entries;
    // By the programs' socket names.
    QHash<QString, ListenerStore *> m_listeners;
};

} // namespace svcwarden
