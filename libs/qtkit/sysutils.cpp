/*
 * Sets the clock and time zone through an exchangeable backend, and installs a handler that
 * reports fatal signals. setDate() and setTime() fill in the other half from the current date or
 * time and pass through setDateTime(), which refuses an invalid value before a backend sees it.
 * backend() is looked up on every call: it gives the pointer stored by setBackend(), or, when that
 * is null, a default chosen from the environment.
 */
#include "qtkit/sysutils.h"

#include <QDebug>
#include <QProcess>
#include <QTimeZone>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace qtkit {

namespace {

// Sets the machine's clock and zone; needs root.
class SystemClockBackend : public SysUtils::Backend
{
public:
    bool setDateTime(const QDateTime &dateTime) override
    {
        // Whole seconds and the rest are given apart: a time ending in .250 has tv_nsec 250 *
        // 1000000 = 250000000, which stays below the full second that clock_settime would refuse.
        timespec ts {};
        ts.tv_sec = dateTime.toSecsSinceEpoch();
        ts.tv_nsec = long(dateTime.time().msec()) * 1000000L;
        if (clock_settime(CLOCK_REALTIME, &ts) != 0) {
            qWarning() << "Cannot set the system clock:" << strerror(errno);
            return false;
        }
        return true;
    }

    bool setTimeZone(int hours) override
    {
        // The Etc zones reach from Etc/GMT+12, twelve hours west, to Etc/GMT-14, fourteen hours
        // east; there is no zone to name outside that range.
        if (hours < -12 || hours > 14)
            return false;
        // The Etc zones count the other way round: Etc/GMT-3 is three hours east of UTC.
        const QString zone = hours == 0 ? QStringLiteral("Etc/GMT")
                                        : QStringLiteral("Etc/GMT%1%2")
                                                  .arg(hours > 0 ? '-' : '+')
                                                  .arg(qAbs(hours));
        // This blocks until the tool ends. A tool that cannot be started gives -2 and a crash
        // gives -1, so the test against 0 covers those as well as a failing exit code.
        const int code = QProcess::execute(QStringLiteral("timedatectl"),
                                           {QStringLiteral("set-timezone"), zone});
        if (code != 0)
            qWarning() << "Cannot set the time zone" << zone << "exit code" << code;
        return code == 0;
    }

    bool getTimeZone(int &hours) override
    {
        // The division cuts towards zero: an offset of 5 h 30 min is 19800 s and gives 5. Daylight
        // saving time is part of the offset while it is in force.
        hours = QDateTime::currentDateTime().offsetFromUtc() / 3600;
        return true;
    }
};

// Null stands for the default backend. The pointer is not owned, so its object must outlive every
// call that may still use it.
std::atomic<SysUtils::Backend *> g_backend {nullptr};

SysUtils::Backend *defaultBackend()
{
    // The variable is read once, at the first call that needs the default; changing it later in
    // the process has no effect.
    static SystemClockBackend system;
    static FakeClockBackend fake;
    static const bool useFake = qEnvironmentVariable("QTKIT_SYSTEM_CLOCK") == QLatin1String("fake");
    return useFake ? static_cast<SysUtils::Backend *>(&fake) : &system;
}

extern "C" void onFatalSignal(int signo)
{
    // Only async-signal-safe calls here.
    static const char message[] = "Fatal signal received: ";
    // The digits are made by hand because printf is not async-signal-safe: signal 11 gives "11"
    // and signal 6 gives "06".
    char number[4] = {char('0' + signo / 10 % 10), char('0' + signo % 10), '\n', '\0'};
    ssize_t ignored = write(STDERR_FILENO, message, sizeof(message) - 1);
    ignored = write(STDERR_FILENO, number, 3);
    (void)ignored;
    // The default action must be back before the signal is raised again: the process then ends
    // with that signal as its status instead of entering this handler once more.
    signal(signo, SIG_DFL);
    raise(signo);
}

} // namespace

void SysUtils::catchSystemExceptions()
{
    for (int signo : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        signal(signo, onFatalSignal);
}

bool SysUtils::unlockPort(const QString &, bool)
{
    // Serial ports hold no system-wide lock here that another program could leave behind.
    return true;
}

bool SysUtils::setDate(const QDate &date)
{
    return setDateTime(QDateTime(date, QTime::currentTime()));
}

bool SysUtils::setTime(const QTime &time)
{
    return setDateTime(QDateTime(QDate::currentDate(), time));
}

bool SysUtils::setDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return false;
    return backend()->setDateTime(dateTime);
}

bool SysUtils::setTimeZone(int hours)
{
    return backend()->setTimeZone(hours);
}

bool SysUtils::getTimeZone(int &hours)
{
    return backend()->getTimeZone(hours);
}

SysUtils::Backend *SysUtils::backend()
{
    Backend *b = g_backend.load();
    return b ? b : defaultBackend();
}

void SysUtils::setBackend(Backend *backend)
{
    g_backend.store(backend);
}

FakeClockBackend::FakeClockBackend()
    : m_zone(QDateTime::currentDateTime().offsetFromUtc() / 3600)
{ }

bool FakeClockBackend::setDateTime(const QDateTime &dateTime)
{
    dateTimes.append(dateTime);
    return true;
}

bool FakeClockBackend::setTimeZone(int hours)
{
    // The same range as the real backend, so a refused zone is neither recorded nor reported by
    // getTimeZone().
    if (hours < -12 || hours > 14)
        return false;
    timeZones.append(hours);
    m_zone = hours;
    return true;
}

bool FakeClockBackend::getTimeZone(int &hours)
{
    hours = m_zone;
    return true;
}

} // namespace qtkit
