/*
 * Keeps one entry per queue name, holding its process and two timers, and drives it through a
 * cycle: start() launches the program, programEnded() sets the restart timer, and that timer calls
 * start() again. run() reconciles the entries with a new queue, while remove() and stopAll() break
 * the cycle by silencing timers and process before they wait. The listener stores lie outside the
 * entries, keyed by socket name, so that they outlast any single entry.
 */
#include "svcwarden/programsupervisor.h"

#include "svcwarden/accountprocess.h"
#include "svcwarden/listenerstore.h"
#include "svcwarden/programaccount.h"
#include "svcwarden/trustedpath.h"
#include "svcwarden/wardentimings.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QProcess>
#include <QTimer>

namespace svcwarden {

namespace {

// Asks the process to end, waits for it until the deadline and kills it after that.
void finish(QProcess *process, const QString &name, const QDeadlineTimer &deadline)
{
    // waitForFinished() also returns false for a process that has already ended, which would be
    // logged here as a kill.
    if (process->state() == QProcess::NotRunning)
        return;
    // A deadline that has passed gives 0, so the process is checked once and then killed; a
    // negative value would mean waiting without end.
    if (!process->waitForFinished(int(qMax<qint64>(0, deadline.remainingTime())))) {
        qWarning().noquote() << name << "did not end on SIGTERM; it is killed";
        process->kill();
        process->waitForFinished(-1);
    }
}

} // namespace

ProgramSupervisor::ProgramSupervisor(const QStringList &folders, const HeldSockets &held,
                                     QObject *parent)
    : QObject(parent)
    , m_folders(folders)
    , m_held(held)
{ }

ProgramSupervisor::~ProgramSupervisor()
{
    // Left to QObject, the child processes would be killed outright, without the SIGTERM and the
    // wait.
    stopAll();
}

void ProgramSupervisor::run(const ServiceQueue &queue)
{
    // What goes ends first: a program that comes by another name may be the same one.
    QStringList wanted;
    for (const ServiceQueue::Program &program : queue.programs())
        wanted << program.name;
    // keys() is a copy, so remove() may change the hash during the loop.
    for (const QString &name : m_entries.keys()) {
        if (!wanted.contains(name))
            remove(name, QStringLiteral("the queue no longer names it"));
    }
    for (const ServiceQueue::Program &program : queue.programs()) {
        Entry *entry = m_entries.value(program.name);
        // The owner counts as well as the row: the same program under another owner needs other
        // rights, which a running process cannot be given.
        if (entry && entry->program == program && entry->defaultExePath == queue.defaultExePath()
            && entry->owner == queue.owner())
            continue;
        if (entry)
            remove(program.name, QStringLiteral("its row or the queue's owner changed"));
        entry = new Entry;
        entry->program = program;
        entry->defaultExePath = queue.defaultExePath();
        entry->owner = queue.owner();
        entry->restart = new QTimer(this);
        entry->restart->setSingleShot(true);
        // The timers capture the bare entry pointer, so they must go when the entry goes;
        // destroy() sees to that.
        connect(entry->restart, &QTimer::timeout, this, [this, entry] { start(entry); });
        entry->steady = new QTimer(this);
        entry->steady->setSingleShot(true);
        connect(entry->steady, &QTimer::timeout, this, [this, entry] { runsSteadily(entry); });
        entry->listeners = listenersOf(program);
        m_entries.insert(program.name, entry);
        // Called only after the entry is in the hash and has its listeners, since a start that
        // fails goes straight to programEnded(), which uses them.
        start(entry);
    }
}

void ProgramSupervisor::stopAll()
{
    // Every program hears SIGTERM at once, so that they end side by side.
    for (Entry *entry : qAsConst(m_entries)) {
        entry->restart->stop();
        entry->steady->stop();
        if (entry->process) {
            // Without this the finished handler would take the stop for an ordinary end and
            // schedule a restart.
            entry->process->disconnect(this);
            entry->process->terminate();
        }
    }
    // One deadline for all of them: if the first program takes 7 of the 10 seconds, the others
    // have 3 left.
    const QDeadlineTimer deadline(STOP_WAIT_MS);
    for (Entry *entry : qAsConst(m_entries)) {
        if (entry->process) {
            finish(entry->process, entry->program.name, deadline);
            qInfo().noquote() << entry->program.name << "stopped";
        }
        destroy(entry);
    }
    m_entries.clear();
}

QStringList ProgramSupervisor::running() const
{
    QStringList names;
    for (const Entry *entry : m_entries) {
        // An entry that waits for its restart still has its old process object, so the state is
        // asked too.
        if (entry->process && entry->process->state() == QProcess::Running)
            names << entry->program.name;
    }
    // The hash has no fixed order.
    names.sort();
    return names;
}

void ProgramSupervisor::start(Entry *entry)
{
    // Forgets the previous run; otherwise a start that fails early would be credited with its time
    // and reset the count of ends.
    entry->sinceStart.invalidate();
    const ServiceQueue::Program &program = entry->program;
    const QString executable = program.executable(entry->defaultExePath, m_folders);
    if (executable.isEmpty()) {
        // Replaced by an upgrade, or on a folder not mounted yet: it comes back.
        programEnded(entry, QStringLiteral("cannot be started: it is not found"));
        return;
    }
    // Looked up at each start, so that a program takes its account as it is now.
    QString refused;
    const std::optional<ProgramAccount> account = ProgramAccount::lookUp(entry->owner, &refused);
    struct stat file = {};
    if (!account || !TrustedPath::check(executable, entry->owner, &file, &refused)) {
        programEnded(entry, QStringLiteral("cannot be started: %1").arg(refused));
        return;
    }
    // The old process is deleted here and not in programEnded(), which can run inside one of that
    // process's own signals.
    delete entry->process;
    auto *process = new AccountProcess(*account, program.workDir, this);
    // Set before the start, because the error handler below reads the error text through the
    // entry.
    entry->process = process;
    QString noHandOver;
    if (!entry->listeners->open(entry->owner, &noHandOver))
        qWarning().noquote() << QStringLiteral("%1 is started without a way to hand its listening "
                                               "sockets over: %2")
                                        .arg(program.name, noHandOver);
    process->passDescriptors(entry->listeners->passed());
    // The programs' own output goes where the manager's goes.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setProgram(executable);
    process->setArguments(program.params);
    const QString name = program.name;
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, entry, name](int code, QProcess::ExitStatus status) {
                Q_EMIT ended(name);
                programEnded(entry, status == QProcess::CrashExit
                                            ? QStringLiteral("ended by a signal")
                                            : QStringLiteral("ended with exit code %1").arg(code));
            });
    connect(process, &QProcess::errorOccurred, this, [this, entry](QProcess::ProcessError error) {
        // A crash is reported here and by finished() as well; reacting only to a failed start,
        // which has no finished(), counts each end once.
        if (error == QProcess::FailedToStart)
            programEnded(
                    entry,
                    QStringLiteral("cannot be started: %1").arg(entry->process->errorString()));
    });
    process->start();
    entry->listeners->started();
    if (process->waitForStarted()) {
        entry->sinceStart.start();
        entry->steady->start(WardenTimings::current().steadyRunMs);
        // While the program keeps ending, its starts are kept out of the log just as its ends are.
        if (!entry->keepsEnding)
            qInfo().noquote() << name << "runs as process" << process->processId() << "from"
                              << executable << "as" << ProgramAccount::describe(entry->owner);
        Q_EMIT started(name, process->processId());
    }
}

void ProgramSupervisor::programEnded(Entry *entry, const QString &how)
{
    // Every failed start and every end comes through here. It counts the end, works out the wait
    // and sets the restart timer, but never starts the program itself.
    const WardenTimings timings = WardenTimings::current();
    entry->steady->stop();
    entry->listeners->ended();
    // Also when the timer has not had its turn yet.
    if (entry->sinceStart.isValid() && entry->sinceStart.elapsed() >= timings.steadyRunMs)
        runsSteadily(entry);
    ++entry->endsInARow;
    qint64 waitMs = timings.restartDelayMs;
    // Doubles the wait for each end after the first. With a delay of 1000 ms and a maximum of
    // 60000 ms, the third end waits 4000 ms and the seventh would wait 64000 ms, cut to 60000
    // below. Stopping at the maximum also keeps a long series of ends from overflowing the number.
    for (int end = 1; end < entry->endsInARow && waitMs < timings.maxRestartDelayMs; ++end)
        waitMs *= 2;
    waitMs = qMin<qint64>(waitMs, timings.maxRestartDelayMs);
    const QString name = entry->program.name;
    const QString seconds = QString::number(waitMs / 1000.0);
    if (entry->endsInARow == 1) {
        qWarning().noquote()
                << QStringLiteral("%1 %2; it is started again in %3 s").arg(name, how, seconds);
    } else if (!entry->keepsEnding) {
        entry->keepsEnding = true;
        qWarning().noquote()
                << QStringLiteral("%1 keeps ending soon after its start (the last time: %2); it is "
                                  "started again after longer and longer waits, at most %3 s, "
                                  "and its ends are not logged until it runs steadily again")
                           .arg(name, how, QString::number(timings.maxRestartDelayMs / 1000.0));
    }
    entry->restart->start(int(waitMs));
    Q_EMIT restartScheduled(name, int(waitMs));
}

void ProgramSupervisor::runsSteadily(Entry *entry)
{
    // Reached from the steady timer or from programEnded(), whichever comes first; a second call
    // in the same run changes nothing.
    entry->endsInARow = 0;
    if (!entry->keepsEnding)
        return;
    entry->keepsEnding = false;
    qInfo().noquote() << entry->program.name << "runs steadily again";
}

void ProgramSupervisor::remove(const QString &name, const QString &why)
{
    Entry *entry = m_entries.take(name);
    if (!entry)
        return;
    entry->restart->stop();
    entry->steady->stop();
    if (entry->process) {
        // Disconnected before SIGTERM, so that this end neither emits ended() nor schedules a
        // restart for an entry about to be deleted.
        entry->process->disconnect(this);
        entry->process->terminate();
        finish(entry->process, name, QDeadlineTimer(STOP_WAIT_MS));
        // What it handed over last stays kept.
        entry->listeners->ended();
        qInfo().noquote() << QStringLiteral("%1 stopped: %2").arg(name, why);
    }
    destroy(entry);
}

void ProgramSupervisor::destroy(Entry *entry)
{
    // The listener store is not deleted: it belongs to the supervisor and serves the next entry
    // with the same socket name.
    delete entry->process;
    delete entry->restart;
    delete entry->steady;
    delete entry;
}

ListenerStore *ProgramSupervisor::listenersOf(const ServiceQueue::Program &program)
{
    // A reference into the hash: the first request inserts a null pointer, which is then filled in
    // place. Rows named "Relay.exe" and "relay" in successive queues get the same store.
    ListenerStore *&store = m_listeners[program.socketName()];
    if (!store)
        store = new ListenerStore(program.name, program.socketName(),
                                  m_held.value(program.socketName()), this);
    return store;
}

} // namespace svcwarden
