#pragma once

#include "qtkit/initconfig.h"

// The fiscal core's settings file "zunder.conf", as far as the configurator reads it, and
// the paths that follow from it. Building one creates the fiscal core's "tables",
// "clientqueue" and "dbak" folders when they are missing.
class ZunderConfig : public qtkit::InitConfig
{
public:
    ZunderConfig();

    // The services manager's queue file, which decides which core service runs.
    QString servicesQueuePath() const;
    QString tablesPath() const;
    QString clientQueuePath() const;
    QString dbakPath() const;
    QString checkBakPath() const;

    int fsI2CDev() const;
    int fsI2CSlave() const;
};
