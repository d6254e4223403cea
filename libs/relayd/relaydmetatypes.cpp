/*
 * Registers the bus value types with Qt once per process; a thread that calls while another is
 * registering waits in call_once, so the types are ready whenever the function returns.
 */
#include "relayd/relaydmetatypes.h"

#include "relayd/relaydcommand.h"
#include "relayd/relayddelivery.h"
#include "relayd/relaydfailure.h"
#include "relayd/relaydobject.h"

#include <mutex>

namespace bus {

void registerMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<RelaydCommand>("bus::RelaydCommand");
        qRegisterMetaType<RelaydObject>("bus::RelaydObject");
        qRegisterMetaType<RelaydFailure>("bus::RelaydFailure");
        qRegisterMetaType<RelaydDelivery>("bus::RelaydDelivery");
        QMetaType::registerDebugStreamOperator<RelaydCommand>();
        QMetaType::registerDebugStreamOperator<RelaydObject>();
    });
}

} // namespace bus
