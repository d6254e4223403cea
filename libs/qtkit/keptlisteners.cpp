/*
 * Holds the listening sockets passed to this process in one process-wide state, from which take()
 * gives them out and whose channel keep() uses to send a set back. Both start with adopt(), which
 * fills the state once and afterwards leaves it alone. A mutex guards the state throughout.
 */
#include "qtkit/keptlisteners.h"

#include "qtkit/listenerhandover.h"
#include "qtkit/listeningsocket.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <unistd.h>

namespace qtkit {

namespace {

struct Passed
{
    QMutex mutex;
    bool adopted = false;
    SocketActivation::Passed sockets;
    // A failed hand-over is told of once.
    bool handOverFailed = false;

    // With the mutex held.
    void replace(const SocketActivation::Passed &passed)
    {
        // Sockets not taken are still owned here, and overwriting the list would lose the only
        // record of them.
        for (const int fd : sockets.descriptors)
            ::close(fd);
        if (sockets.handOver >= 0)
            ::close(sockets.handOver);
        sockets = passed;
        handOverFailed = false;
        adopted = true;
    }
};

Passed &passed()
{
    static Passed instance;
    return instance;
}

} // namespace

void KeptListeners::adopt()
{
    Passed &state = passed();
    QMutexLocker locker(&state.mutex);
    if (state.adopted)
        return;
    state.replace(SocketActivation::adopt());
}

void KeptListeners::adopt(const SocketActivation::Passed &sockets)
{
    Passed &state = passed();
    QMutexLocker locker(&state.mutex);
    state.replace(sockets);
}

std::vector<KeptListeners::Socket> KeptListeners::take()
{
    // adopt() locks the same mutex, which is not recursive, so it must be done before the locker
    // below.
    adopt();
    Passed &state = passed();
    QMutexLocker locker(&state.mutex);
    std::vector<Socket> taken;
    const std::vector<int> &descriptors = state.sockets.descriptors;
    for (size_t i = 0; i < descriptors.size(); ++i) {
        // Names belong to descriptors by index; a name other than KeptName marks the socket as
        // held by the system.
        if (ListeningSocket::placeOf(descriptors[i]))
            taken.push_back({descriptors[i], state.sockets.names.value(int(i))
                                                     != QLatin1String(SocketActivation::KeptName)});
        else
            ::close(descriptors[i]);
    }
    // Ownership has passed to the caller: a second take() finds nothing, and replace() will not
    // close sockets in use. The channel stays for keep().
    state.sockets.descriptors.clear();
    state.sockets.names.clear();
    return taken;
}

bool KeptListeners::keep(const std::vector<int> &descriptors)
{
    adopt();
    Passed &state = passed();
    QMutexLocker locker(&state.mutex);
    if (state.sockets.handOver < 0)
        return false;
    if (ListenerHandOver::send(state.sockets.handOver, descriptors)) {
        state.handOverFailed = false;
        return true;
    }
    if (!state.handOverFailed)
        qWarning().noquote() << "The listening sockets cannot be handed to the services manager:"
                             << qt_error_string(errno)
                             << "- between this run and the next, the ports are free";
    state.handOverFailed = true;
    return false;
}

} // namespace qtkit
