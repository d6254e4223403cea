#pragma once

#include <vector>

namespace qtkit {

// How a program hands its listening sockets to the services manager, which keeps them
// between the program's runs and passes them to its next start (see SocketActivation): one
// message on a sequenced-packet socket carries the whole set, which the manager keeps
// instead of the set it kept. Only listening stream sockets are kept, at most MaxSockets; a
// set that holds anything else, or more, is refused whole.
class ListenerHandOver
{
public:
    static constexpr int MaxSockets = 16;

    enum class Received {
        // A set arrived.
        Set,
        // Nothing waits on the socket now.
        Nothing,
        // The program's end is closed: its run is over.
        Closed,
        TooMany,
        NotListening,
    };

    // False, with errno set, when the set cannot be sent. Does not wait.
    static bool send(int channel, const std::vector<int> &descriptors);
    // The next set on the manager's end of the socket, which does not wait; the descriptors
    // of a set that is refused are closed.
    static Received receive(int channel, std::vector<int> *descriptors);

    // Whether the descriptor is a socket that listens for stream connections.
    static bool isListening(int fd);
};

} // namespace qtkit
