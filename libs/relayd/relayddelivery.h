#pragma once

#include <QMetaType>

namespace bus {

// What became of a command that was to reach its receiver through the broker.
enum class RelaydDelivery {
    // The broker routed it to a subscriber, or keeps it for a stored session that will
    // take it when its client is back.
    Delivered,
    // The broker took it and dropped it: nobody subscribes to the receiver's commands
    // and no stored session does either ("no matching subscribers").
    NoReceiver,
    // The broker has not taken it: it could not be sent, the broker refused it (its
    // access list), or it did not acknowledge it in time.
    NotDelivered,
};

} // namespace bus

Q_DECLARE_METATYPE(bus::RelaydDelivery)
