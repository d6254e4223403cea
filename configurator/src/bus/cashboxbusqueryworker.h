#pragma once

#include "relayd/relaydqueryworker.h"

// Speaks to the bus for the configurator. When the bus is reachable at start it loads the
// registration data, the cashiers and the fiscal-storage status into the shared storage,
// where the fiscalisation and service pages find them; the message worker keeps them up
// to date from then on.
class CashboxBusQueryWorker : public bus::RelaydQueryWorker
{
    Q_OBJECT
public:
    CashboxBusQueryWorker();

Q_SIGNALS:
    void settingsReady();
    void settingsLoaded();

public Q_SLOTS:
    void downloadSettings();
    bool doStart() override;

private:
    // True when the bus held the object and it is in the storage now.
    bool fetch(const QString &name);
};
