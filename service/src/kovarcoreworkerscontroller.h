#pragma once

#include "qtkit/abstractworkercontroller.h"

// Owns what runs once the bus settings are there: the remote-server client, the task
// worker and the protocol host workers. The root starts it on the first settingsLoaded.
// The workers themselves are not started from here yet.
class KovarCoreWorkersController : public qtkit::AbstractWorkerController
{
    Q_OBJECT
public:
    explicit KovarCoreWorkersController(QObject *parent = nullptr);

protected:
    bool doStart() override;
};
