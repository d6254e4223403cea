#include "svcwarden/programsupervisor.h"

#include "svcwarden/accountprocess.h"
#include "svcwarden/programaccount.h"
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
    if (process->state() == QProcess::NotRunning)
        return;
    if (!process->waitForFinished(int(qMax<qint64>(0, deadline.remainingTime())))) {
        qWarning().noquote() << name << "did not end on SIGTERM; it is killed";
        process->kill();
        process->waitForFinished(-1);
    }
}

} // namespace

ProgramSupervisor::ProgramSupervisor(const QStringList &folders, QObject *parent)
    : QObject(parent)
    , m_folders(folders)
{ }

ProgramSupervisor::~ProgramSupervisor()
{
    stopAll();
}

void ProgramSupervisor::run(const ServiceQueue &queue)
{
    QStringList wanted;
    for (const ServiceQueue::Program &program : queue.programs()) {
        wanted << program.name;
        Entry *entry = m_entries.value(program.name);
        if (entry && entry->program == program && entry->defaultExePath == queue.defaultExePath()
            && entry->owner == queue.owner())
            continue;
        if (entry)
            remove(program.name);
        entry = new Entry;
        entry->program = program;
        entry->defaultExePath = queue.defaultExePath();
        entry->owner = queue.owner();
        entry->restart = new QTimer(this);
        entry->restart->setSingleShot(true);
        connect(entry->restart, &QTimer::timeout, this, [this, entry] { start(entry); });
        m_entries.insert(program.name, entry);
        start(entry);
    }
    for (const QString &name : m_entries.keys()) {
        if (!wanted.contains(name))
            remove(name);
    }
}

void ProgramSupervisor::stopAll()
{
    // Every program hears SIGTERM at once, so that they end side by side.
    for (Entry *entry : qAsConst(m_entries)) {
        entry->restart->stop();
        if (entry->process) {
            entry->process->disconnect(this);
            entry->process->terminate();
        }
    }
    const QDeadlineTimer deadline(STOP_WAIT_MS);
    for (Entry *entry : qAsConst(m_entries)) {
        if (entry->process) {
            finish(entry->process, entry->program.name, deadline);
            qInfo().noquote() << entry->program.name << "stopped";
        }
        delete entry->process;
        delete entry->restart;
        delete entry;
    }
    m_entries.clear();
}

QStringList ProgramSupervisor::running() const
{
    QStringList names;
    for (const Entry *entry : m_entries) {
        if (entry->process && entry->process->state() == QProcess::Running)
            names << entry->program.name;
    }
    names.sort();
    return names;
}

void ProgramSupervisor::start(Entry *entry)
{
    const ServiceQueue::Program &program = entry->program;
    const QString executable = program.executable(entry->defaultExePath, m_folders);
    if (executable.isEmpty()) {
        qWarning().noquote() << program.name << "is not found; it does not run until the queue"
                             << "changes";
        return;
    }
    // Looked up at each start, so that a program takes its account as it is now.
    QString noAccount;
    const std::optional<ProgramAccount> account = ProgramAccount::lookUp(entry->owner, &noAccount);
    if (!account) {
        qWarning().noquote() << program.name
                             << "does not run until the queue changes:" << noAccount;
        return;
    }
    delete entry->process;
    entry->process = new AccountProcess(*account, program.workDir, this);
    QProcess *process = entry->process;
    // The programs' own output goes where the manager's goes.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->setProgram(executable);
    process->setArguments(program.params);
    const QString name = program.name;
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, entry, name](int code, QProcess::ExitStatus status) {
                qWarning().noquote()
                        << QStringLiteral("%1 %2; it is started again")
                                   .arg(name, status == QProcess::CrashExit
                                                      ? QStringLiteral("ended by a signal")
                                                      : QStringLiteral("ended with exit code %1")
                                                                .arg(code));
                Q_EMIT ended(name);
                scheduleRestart(entry);
            });
    connect(process, &QProcess::errorOccurred, this,
            [this, entry, name](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart)
                    return;
                qWarning().noquote()
                        << QStringLiteral("%1 cannot be started: %2; it is tried again")
                                   .arg(name, entry->process->errorString());
                scheduleRestart(entry);
            });
    process->start();
    if (process->waitForStarted()) {
        qInfo().noquote() << name << "runs as process" << process->processId() << "from"
                          << executable << "as" << ProgramAccount::describe(entry->owner);
        Q_EMIT started(name, process->processId());
    }
}

void ProgramSupervisor::scheduleRestart(Entry *entry)
{
    entry->restart->start(WardenTimings::current().restartDelayMs);
}

void ProgramSupervisor::remove(const QString &name)
{
    Entry *entry = m_entries.take(name);
    if (!entry)
        return;
    entry->restart->stop();
    if (entry->process) {
        entry->process->disconnect(this);
        entry->process->terminate();
        finish(entry->process, name, QDeadlineTimer(STOP_WAIT_MS));
        qInfo().noquote() << name << "stopped: the queue no longer names it";
    }
    delete entry->process;
    delete entry->restart;
    delete entry;
}

} // namespace svcwarden
