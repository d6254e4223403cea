#pragma once

#include "qtsolutions/serviceinstallresult.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class ServiceBackend;

// Controls one service of the system's services manager. QTSOLUTIONS_SERVICE_BACKEND
// chooses the manager: "systemd" (the default) or "fake", a state file named by
// QTSOLUTIONS_SERVICE_STATE that tests write (see FakeServiceBackend). Every call blocks
// the calling thread and reports failure as false; a caller that must not wait runs the
// calls in another thread (see ServiceControlThread). The service's program may also run
// without the manager (started by hand, or where there is none); when it announces itself
// (see ServicePresence), the controller tells.
class QtServiceController
{
public:
    static constexpr int STOP_POLLS = 10;

    // What one read of the manager found.
    struct Status
    {
        bool installed = false;
        // As the manager reports it.
        bool running = false;
        // The manager reports it stopped, or cannot be asked, but its program runs and
        // announces itself: the manager can neither start nor stop it.
        bool runningOutside = false;
        // Why the manager could not be asked; empty when it answered.
        QString failure;
    };

    // presenceFolder: where the service's program announces itself; none when empty.
    explicit QtServiceController(const QString &name, const QString &presenceFolder = QString());
    ~QtServiceController();

    // Both log when the manager cannot be asked.
    bool isInstalled() const;
    // Asks the manager every time: anything but stopped counts as running.
    bool isRunning() const;
    // Whether the service's program announces itself, whoever started it.
    bool isPresent() const;
    // The three reads at once, for a caller that polls: nothing is logged, the caller logs
    // what changes.
    Status status() const;
    // The units of the same manager, of any kind, whose names match pattern (a shell
    // pattern) and that are active now; none, logged, when the manager cannot be asked.
    QStringList activeUnits(const QString &pattern) const;

    // Runs the service's own program with "-i", account and password, which installs it;
    // installed when the program exits with code 0 within ServiceTimings::installTimeoutMs,
    // or else killed. A failure is logged with the program's own words (its error output,
    // else its output), a password in them masked.
    static ServiceInstallResult install(const QString &serviceFilePath, const QString &account,
                                        const QString &password);
    bool uninstall();
    bool start();
    // Asks the service to stop and waits until the manager reports it stopped, polling
    // STOP_POLLS times ServiceTimings::stopPollIntervalMs apart; false when it is still running
    // then.
    bool stop();

    // From any thread: the call under way in another thread ends soon with a failure, and
    // so does every later call. An install is never cut short.
    void cancel();

private:
    QString m_name;
    QString m_presenceFolder;
    std::atomic<bool> m_cancelled {false};
    std::unique_ptr<ServiceBackend> m_backend;
};
