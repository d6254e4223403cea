/*
 * Runs the receiver as a child process and learns its state solely from the words it prints: start
 * waits for "subscribed", and the hasTaken calls search for "taken". All of them go through
 * output, which gathers everything printed so far.
 */
#include "support/busreceiverprocess.h"

#include <QtCore/qtestsupport_core.h>

#include <csignal>

namespace {

constexpr int SubscribeWaitMs = 20000;

} // namespace

BusReceiverProcess::BusReceiverProcess()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

BusReceiverProcess::~BusReceiverProcess()
{
    // The check matters: without a running process the id is 0, and kill would then signal the
    // test's own process group.
    if (m_process.state() != QProcess::NotRunning)
        signal(SIGKILL);
}

bool BusReceiverProcess::start(const QString &busName, const QStringList &options,
                               const QString &accountFile)
{
    if (!accountFile.isEmpty()) {
        // Starts from a full copy, since a set environment replaces the inherited one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("RELAYD_ACCOUNT_FILE"), accountFile);
        m_process.setProcessEnvironment(environment);
    }
    m_process.start(QStringLiteral(BUS_RECEIVER_PROGRAM), options + QStringList {busName});
    return m_process.waitForStarted()
           && QTest::qWaitFor([this] { return output().contains("subscribed"); }, SubscribeWaitMs);
}

bool BusReceiverProcess::hasTaken(const QString &uid)
{
    return output().contains("taken " + uid.toUtf8());
}

bool BusReceiverProcess::hasTakenAny()
{
    return output().contains("taken ");
}

QByteArray BusReceiverProcess::output()
{
    // Reading drains the pipe, so the text is appended; a line that arrives in two pieces is still
    // found whole.
    m_output += m_process.readAllStandardOutput();
    return m_output;
}

void BusReceiverProcess::signal(int signalNumber)
{
    ::kill(pid_t(m_process.processId()), signalNumber);
    m_process.waitForFinished();
}
