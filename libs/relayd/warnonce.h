#pragma once

#include <QString>

namespace bus {

// Logs message as a warning the first time this process meets it: every connection
// reads its settings again on each connect, and would repeat the same problem endlessly.
void warnOnce(const QString &message);

} // namespace bus
