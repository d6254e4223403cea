#pragma once

#include "protocol/linkfailure.h"

// Whether the other end of a TCP link may be sent the connection password. Any account of
// the computer may listen on the register's port while the service is down, so a register
// on this computer is trusted only when the kernel says that it runs as this program's
// account, as the owner of the profile folder, or as root; a register on another computer
// is taken as the settings name it.
class RegisterPeerCheck
{
public:
    // No failure when the register may be sent the password; else why not.
    static LinkFailure check(int socketDescriptor, const QString &place);
};
