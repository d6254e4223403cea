#pragma once

#include "qtkit/initconfig.h"

// The service's own INI file under the all-users profile folder.
class KovarConfig : public qtkit::InitConfig
{
public:
    // "%1" stands for the all-users profile folder.
    static const char PATH[];

    KovarConfig();
    ~KovarConfig() override;

    // Folder of the protocol core's device tables.
    QString tablesPath() const;
};
