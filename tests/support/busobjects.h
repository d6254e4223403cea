#pragma once

#include <QString>
#include <QVariantMap>

namespace bus {
class RelaydObject;
}

// One-off bus traffic from the calling thread, over a connection of its own that
// lives only for the call: for tools and test set-up, not for programs.

// A stored, permanent object as a service keeps it on the bus, with a fresh uid.
bus::RelaydObject storedBusObject(const QString &name, const QVariantMap &content,
                                  const QString &publisher);
// Publishes the object and returns once the bus holds it (loaded back).
bool publishBusObject(const bus::RelaydObject &object, const QString &clientName,
                      QString *error = nullptr);
// True and out filled when the bus holds an object of that name.
bool loadBusObject(const QString &name, const QString &clientName, bus::RelaydObject &out);
