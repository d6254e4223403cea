#pragma once

#include "qtkit/socketactivation.h"

#include <vector>

namespace qtkit {

// Listening sockets that the services manager keeps for a program while it runs it, so that
// between two runs of the program (a crash, a kill, a restart) and while it does not run at
// all (another operating mode) no other account can listen on its ports: clients that
// connect meanwhile wait in the sockets' backlog. The manager passes the program what it
// keeps as systemd does (see SocketActivation), and the program hands the sockets it
// listens on back to the manager (see ListenerHandOver), which keeps those instead. Among
// them may be sockets that the system holds for the program (systemd's socket units), which
// the program serves and never listens beside. A program started otherwise finds none, and
// nothing here does anything.
class KeptListeners
{
public:
    // A passed socket that listens for TCP.
    struct Socket
    {
        int descriptor = -1;
        // The system holds it for the program, rather than the program handed it over at an
        // earlier run.
        bool heldBySystem = false;
    };

    // Takes over what the manager passed. The first call does it, later ones change nothing;
    // call it before the program starts threads, since it changes the environment.
    static void adopt();
    // Takes over these instead, as if a manager had passed them: for tests that play the
    // manager. What was passed before and not taken is closed.
    static void adopt(const SocketActivation::Passed &sockets);

    // The passed sockets that listen for TCP and were not taken yet, which the caller then
    // owns. Anything else that was passed is closed.
    static std::vector<Socket> take();
    // Hands these listening sockets to the manager, which keeps them instead of what it
    // kept. The caller keeps its own. False when there is no manager to take them, or it
    // cannot (logged once).
    static bool keep(const std::vector<int> &descriptors);
};

} // namespace qtkit
