#pragma once

#include "qtkit/initconfig.h"

namespace till {

class AppSession;

// The server link's settings file, "tillbase.conf" in the .config folder of TELVO under
// the all-users profile folder:
//
//     [SERVER]   host, port, scheme    where the fiscal-server manager is reached
//     [SESSION]  login, ownSerial      the account of the current session
//
// Holds nothing itself: every getter reads the file and every setter writes it at once;
// a setter is false, with the old file kept, when the file cannot be written.
// A file that holds a session is readable by its owner only, and never holds a password.
class TillbaseConfig : public qtkit::InitConfig
{
public:
    // "%1" stands for the all-users profile folder.
    static const char PATH[];
    static const char DEFAULT_SCHEME[];

    TillbaseConfig();
    ~TillbaseConfig() override;

    // Empty until one is set: there is no address to fall back on.
    QString serverHost() const;
    bool setServerHost(const QString &host);
    // The scheme's own port (443 or 80) until one is set.
    quint16 serverPort() const;
    bool setServerPort(quint16 port);
    // "https" until one is set.
    QString serverHttpScheme() const;
    bool setServerHttpScheme(const QString &scheme);

    // Login and own serial; the password is always empty.
    AppSession session() const;
    // Keeps the login and the own serial, not the password. False when the file cannot
    // be written or be made owner-only.
    bool setSession(const AppSession &session);
};

} // namespace till
