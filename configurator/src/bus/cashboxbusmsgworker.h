#pragma once

#include "relayd/relaydmsgworker.h"

// Receives what the bus sends the configurator: the objects it follows land in the shared
// storage, where the pages find them.
class CashboxBusMsgWorker : public bus::RelaydMsgWorker
{
    Q_OBJECT
public:
    CashboxBusMsgWorker();

Q_SIGNALS:
    void settingsLoaded();
    void sendCommand(const bus::RelaydCommand &cms);

public Q_SLOTS:
    void doProcessObject(bus::RelaydObject object) override;
};
