#pragma once

#include <QString>

#include <memory>

class ServiceBackend;

// Controls one service of the system's services manager. QTSOLUTIONS_SERVICE_BACKEND
// chooses the manager: "systemd" (the default) or "fake", a state file named by
// QTSOLUTIONS_SERVICE_STATE that tests write (see FakeServiceBackend). Every call blocks
// the calling thread and reports failure as false.
class QtServiceController
{
public:
    static constexpr int STOP_POLLS = 10;
    static constexpr int STOP_POLL_INTERVAL_MS = 200;
    static constexpr int INSTALL_TIMEOUT_MS = 60000;

    explicit QtServiceController(const QString &name);
    ~QtServiceController();

    bool isInstalled() const;
    // Asks the manager every time: anything but stopped counts as running.
    bool isRunning() const;

    // Runs the service's own program with "-i", account and password, which installs it;
    // true when the program exits with code 0.
    static bool install(const QString &serviceFilePath, const QString &account,
                        const QString &password);
    bool uninstall();
    bool start();
    // Asks the service to stop and waits until the manager reports it stopped, polling
    // STOP_POLLS times STOP_POLL_INTERVAL_MS apart; false when it is still running then.
    bool stop();

    // Tests only.
    static void setStopPollIntervalForTests(int msecs);
    static void setInstallTimeoutForTests(int msecs);

private:
    QString m_name;
    std::unique_ptr<ServiceBackend> m_backend;
};
