#pragma once

#include <QMetaType>

namespace bus {

// What became of a command that was to reach its receiver through the broker.
enum class RelaydDelivery {
    // The receiver has it: its bus library confirmed that it took it
    // (RelaydQueryHandler::deliverCommand). In the broker's own acknowledgement
    // (RelaydConnection::brokerAcknowledged), only that the broker routed it to a
    // subscriber or keeps it for a stored session, which dies with the broker.
    Delivered,
    // The broker took it and dropped it: nobody subscribes to the receiver's commands
    // and no stored session does either ("no matching subscribers").
    NoReceiver,
    // It is not known to have reached the receiver: it could not be sent, the broker
    // refused it (its access list), or the connection broke first.
    NotDelivered,
};

} // namespace bus

Q_DECLARE_METATYPE(bus::RelaydDelivery)
