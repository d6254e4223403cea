#pragma once

#include "relayd/relaydfailure.h"

#include <QString>

namespace bus {

// Why the system refused a connection to the broker's Unix socket for lack of rights
// (EACCES). The broker makes its socket usable by its group; the accounts script puts the
// account into that group, but a process has the groups of the login it was started
// from, so a desktop session begun before the script ran lacks the group until the user
// logs in again.
class RelaydSocketAccess
{
public:
    // Looks at the socket at path (or, when the process cannot see it, at its folder).
    static RelaydSocketAccess ofRefused(const QString &path);

    // NotInGroup or NoSocketAccess.
    RelaydFailure failure() const { return m_failure; }
    // For the log: what kept the process out.
    QString description() const { return m_description; }

private:
    RelaydFailure m_failure = RelaydFailure::NoSocketAccess;
    QString m_description;
};

} // namespace bus
