#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class ServicePresence;

namespace svcwarden {

class ProgramSupervisor;

// The services manager at work: runs what its queue file names and follows the file, so
// that a queue written anew (the configurator's mode switch deletes it and writes it from
// a template) changes what runs. A missing queue runs nothing; a queue that cannot be read,
// or that accounts other than its owner and root could have written (see QueueFile), is
// logged and what runs stays as it was. While it runs it announces itself in the queue's
// folder (see ServicePresence), so that the configurator knows that a change of the queue
// takes effect at once, also when no services manager of the system started it. It makes
// no folder: until the queue's folder is there, it waits for it, and announces itself in
// the nearest folder above it.
class Warden : public QObject
{
    Q_OBJECT
public:
    // How long the file must rest before it is read: a queue is deleted and written anew.
    static constexpr int SETTLE_MS = 500;

    // held: the listening sockets systemd passed, for the programs they are named after (see
    // ProgramSupervisor).
    Warden(const QString &queuePath, const QStringList &folders,
           const QHash<QString, std::vector<int>> &held = {}, QObject *parent = nullptr);
    ~Warden() override;

    void start();
    // Blocks until every program has ended.
    void stop();

    ProgramSupervisor *supervisor() const { return m_supervisor; }

private:
    void reload();
    void watch();
    // Holds the presence on the queue's folder, or the nearest one above it while it is not
    // there.
    void announce();

    QString m_queuePath;
    std::unique_ptr<ServicePresence> m_presence;
    ProgramSupervisor *m_supervisor;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    // Whether the last reload found no queue, so that a missing queue is logged once.
    bool m_queueMissing = false;
    // Why the last announcement failed, so that it is logged once.
    QString m_announceFailure;
};

} // namespace svcwarden
