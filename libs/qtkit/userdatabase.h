#pragma once

#include <QtGlobal>

namespace qtkit {

// The computer's accounts and groups as /etc/passwd and /etc/group hold them, which the
// account tools (useradd, usermod -aG, gpasswd -d, vigr) rewrite. What a process looked up
// there stays true only while neither file changes; a look at both tells, two system calls.
class UserDatabase
{
public:
    // A number that stays the same while neither file changes, and is another one once
    // either is another file than at the last call, or has another size or time of change
    // of its content or status; a file that cannot be looked at counts by why it cannot.
    static quint64 generation();
};

} // namespace qtkit
