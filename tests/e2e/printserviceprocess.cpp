/*
 * Runs the print service program as a child process and judges it ready by its presence on the
 * bus, seen through a watcher client that lives only as long as start() does. Each start passes
 * the same temporary folder, so the receipts of successive children gather there and receipts()
 * can read them with no child running.
 */
#include "printserviceprocess.h"

#include "relayd/relaydmessagereciever.h"
#include "relayd/relaydpresence.h"
#include "slipprint/printservicesettings.h"

#include <QDir>
#include <QtTest>

#include <csignal>

namespace {

constexpr int StartWaitMs = 60000;

} // namespace

PrintServiceProcess::PrintServiceProcess()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

PrintServiceProcess::~PrintServiceProcess()
{
    // kill() with process id 0 would signal the test's own process group, hence the state check.
    // SIGKILL also ends a child that SIGSTOP has frozen.
    if (m_process.state() != QProcess::NotRunning)
        signal(SIGKILL);
}

bool PrintServiceProcess::start()
{
    m_process.start(QStringLiteral(PRINT_SERVICE_PROGRAM), {m_folder.path()});
    if (!m_process.waitForStarted())
        return false;
    // On the bus once its presence is, which it announces after it has subscribed.
    bus::RelaydMessageReciever watcher(QStringLiteral("e2e-watcher"), false, {});
    const QString name = frprint::PrintServiceSettings::SERVICE_BUSNAME;
    return watcher.open()
           && QTest::qWaitFor(
                   [&watcher, &name] {
                       return watcher.isSubscribed()
                              && bus::RelaydPresence::stateOf(name)
                                         == bus::RelaydPresence::State::Confirming;
                   },
                   StartWaitMs);
}

void PrintServiceProcess::signal(int signalNumber)
{
    ::kill(pid_t(m_process.processId()), signalNumber);
    // QProcess refuses a new start while the old child runs, so a test can start again after these
    // two. A stopped or continued child does not end, and waiting for it would only use up the
    // timeout.
    if (signalNumber == SIGTERM || signalNumber == SIGKILL)
        m_process.waitForFinished();
}

QStringList PrintServiceProcess::receipts() const
{
    QStringList texts;
    const QDir dir(m_folder.path());
    // The order is that of the file names. A file that cannot be opened keeps its place as an
    // empty text, so the count still equals the number of files.
    for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        texts << (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
    }
    return texts;
}
