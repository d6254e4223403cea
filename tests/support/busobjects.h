#pragma once

#include <QString>

namespace bus {
class RelaydObject;
}

// One-off bus traffic from the calling thread, over a connection of its own that
// lives only for the call: for tools and test set-up, not for programs.

// Publishes the object and returns once the bus holds it (loaded back).
bool publishBusObject(const bus::RelaydObject &object, const QString &clientName,
                      QString *error = nullptr);
// True and out filled when the bus holds an object of that name.
bool loadBusObject(const QString &name, const QString &clientName, bus::RelaydObject &out);
