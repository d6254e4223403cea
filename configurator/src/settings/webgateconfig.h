#pragma once

#include "qtkit/initconfig.h"

// The listener file "portico.conf" of the HTTP access service.
class WebgateConfig : public qtkit::InitConfig
{
public:
    WebgateConfig();

    // 8088 when the file does not say.
    quint16 port() const;
    // The file can be read, or is known not to be there, so that its default holds: false
    // for an account that the profile's owner keeps out.
    bool portKnown() const;
    // False when the file could not be written.
    bool setPort(quint16 port);
};
