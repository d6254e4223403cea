#pragma once

#include <QMetaType>

namespace bus {

// What became of one copy of a command that was to reach its receiver through the broker.
enum class RelaydDelivery {
    // The receiver has done it: its bus library confirmed it under the receiver's own name
    // (RelaydQueryHandler::deliverCommand), which it does only once the receiver has done
    // it for good.
    Confirmed,
    // The broker routed it to a subscriber of the receiver's commands or keeps it for a
    // stored session: the broker's word, which says nothing of what the receiver did with
    // it, and what the broker keeps dies with the broker when it is not saved yet.
    Routed,
    // The broker took it and dropped it: nobody subscribes to the receiver's commands
    // and no stored session does either ("no matching subscribers").
    NoReceiver,
    // It is not known to have reached the receiver: it could not be sent, the broker
    // refused it (its access list), or the connection broke first.
    NotDelivered,
};

} // namespace bus

Q_DECLARE_METATYPE(bus::RelaydDelivery)
