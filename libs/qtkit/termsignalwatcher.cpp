#include "qtkit/termsignalwatcher.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int WATCHED_SIGNALS[] = {SIGTERM, SIGINT};

// Written by the handler, read by the event loop.
int signalPipe[2] = {-1, -1};

// Only async-signal-safe calls here: one write of the signal number, errno kept.
void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void restoreDefaultHandlers()
{
    for (int signalNumber : WATCHED_SIGNALS)
        ::signal(signalNumber, SIG_DFL);
}

void closePipe()
{
    for (int &fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

namespace qtkit {

TermSignalWatcher::TermSignalWatcher(QObject *parent)
    : QObject(parent)
{
    Q_ASSERT(signalPipe[0] < 0);
    // Non-blocking both ways: a burst of signals never blocks the handler, and the
    // reader drains what is there and returns.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCritical() << "Cannot watch termination signals: pipe failed:" << strerror(errno);
        return;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : WATCHED_SIGNALS) {
        if (::sigaction(signalNumber, &action, nullptr) != 0) {
            qCritical() << "Cannot watch signal" << signalNumber << ":" << strerror(errno);
            restoreDefaultHandlers();
            closePipe();
            return;
        }
    }
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TermSignalWatcher::readSignals);
}

TermSignalWatcher::~TermSignalWatcher()
{
    if (!m_notifier)
        return;
    restoreDefaultHandlers();
    delete m_notifier;
    closePipe();
}

void TermSignalWatcher::readSignals()
{
    unsigned char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1)
        Q_EMIT terminationRequested(byte);
}

} // namespace qtkit
