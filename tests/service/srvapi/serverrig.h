#pragma once

#include "support/environmentoverride.h"
#include "support/fiscalserverstub.h"
#include "support/remoteserversettings.h"

#include "srvapi/servertimings.h"
#include "srvapi/telvoserverexecutor.h"
#include "taxpapers/basecheck.h"

#include <QTemporaryDir>

// What the tests of the remote-server client share: a profile folder of their own (the
// client keeps its closed checks there), the fiscal server stub, the bus settings
// object pointing at it in the process's shared storage, and short server timings.
class ServerRig
{
public:
    ServerRig();
    ~ServerRig();

    bool isValid() const { return m_profile.isValid(); }
    QString profile() const { return m_profile.path(); }

    // The account and an endpoint of the stub, as the configurator writes them.
    RemoteServerSettings settings(RemoteServerSettings::Endpoint endpoint
                                  = RemoteServerSettings::Local) const;
    // Puts "settings.zunder" with this content into the shared storage.
    static void setBusSettings(const QVariantMap &content);
    void pointAt(RemoteServerSettings::Endpoint endpoint = RemoteServerSettings::Local);
    // The stub listens on plain HTTP and the settings point at it.
    bool start(RemoteServerSettings::Endpoint endpoint = RemoteServerSettings::Local);

    // Short enough for tests, long enough for a loopback server to answer: the timings
    // while the rig lives.
    static ServerTimings fastTiming();

    // A sale of two positions paid in cash and by card; the cashier names the sale.
    static fiscal::PBaseCheck sale(const QString &cashier = QStringLiteral("Иванова"));
    static fiscal::PBaseCheck correction();
    // Closes the check the way the register does (kept on disk first) and hands it to
    // the client; false when it was not kept.
    static bool close(TelvoServerExecutor &executor, const fiscal::PBaseCheck &check);

    FiscalServerStub server;

private:
    QTemporaryDir m_profile;
    EnvironmentOverride m_environment;
};
