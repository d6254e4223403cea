#pragma once

#include "qtkit/basedaemonroot.h"

class KovarBusController;
class KovarCoreWorkersController;
namespace qtkit {
class TermSignalWatcher;
}

// The service's root: joins the bus first and starts the workers only once the bus
// settings are there.
class KovarRoot : public qtkit::BaseDaemonRoot
{
    Q_OBJECT
public:
    KovarRoot(int &argc, char **argv);
    ~KovarRoot() override;

    bool init() override;
    void stop() override;

protected:
    bool createApplication() override;

private Q_SLOTS:
    void settingsReady();

private:
    void onTerminationRequested(int signalNumber);

    KovarBusController *m_busController = nullptr;
    KovarCoreWorkersController *m_workersController = nullptr;
    qtkit::TermSignalWatcher *m_signalWatcher = nullptr;
};
