#pragma once

#include <QStringList>

#include <vector>

namespace qtkit {

// Sockets a process is started with as systemd passes them (sd_listen_fds): LISTEN_FDS
// descriptors from FirstDescriptor on, meant only for the process that LISTEN_PID names,
// named by LISTEN_FDNAMES (colon-separated, one name each). systemd passes the services
// manager the register port so, and the manager passes its programs their sockets so, with
// the end of the socket on which they hand their own listening sockets back to it (see
// ListenerHandOver) in HandOverVariable.
class SocketActivation
{
public:
    static constexpr int FirstDescriptor = 3;
    static constexpr const char *CountVariable = "LISTEN_FDS";
    static constexpr const char *PidVariable = "LISTEN_PID";
    static constexpr const char *NamesVariable = "LISTEN_FDNAMES";
    static constexpr const char *HandOverVariable = "QTKIT_LISTENERS_HANDOVER";
    // The name of a socket that its starter did not name, as systemd has it.
    static constexpr const char *UnknownName = "unknown";
    // The name of a socket that the program handed over to the services manager itself, at
    // an earlier run (see ListenerHandOver); every other socket the manager passes it is
    // one that the system holds for the program.
    static constexpr const char *KeptName = "kept";

    struct Passed
    {
        std::vector<int> descriptors;
        // One for each descriptor.
        QStringList names;
        // The end of the hand-over socket, or -1.
        int handOver = -1;
    };

    // Takes what the starter passed to this process: the descriptors are closed on exec from
    // then on and the variables leave the environment, so that no program this one starts
    // takes them for its own. Variables that name another process (left over from whatever
    // started this one) pass nothing: the descriptors they name are not what they say here.
    // Call it once, before the process starts threads, since it changes the environment.
    static Passed adopt();

    // The variables that pass descriptors, which a starter keeps out of the environment it
    // hands its programs unless it passes them descriptors itself.
    static QStringList variables();
};

} // namespace qtkit
