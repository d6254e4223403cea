#include "qtkit/keptlisteners.h"

#include "qtkit/listenerhandover.h"
#include "qtkit/listeningsocket.h"
#include "qtkit/socketactivation.h"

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
    std::vector<int> listeners;
    int handOver = -1;
    // A failed hand-over is told of once.
    bool handOverFailed = false;

    // With the mutex held.
    void replace(const std::vector<int> &descriptors, int channel)
    {
        for (const int fd : listeners)
            ::close(fd);
        if (handOver >= 0)
            ::close(handOver);
        listeners = descriptors;
        handOver = channel;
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
    const SocketActivation::Passed sockets = SocketActivation::adopt();
    state.replace(sockets.descriptors, sockets.handOver);
}

void KeptListeners::adopt(const std::vector<int> &listeners, int handOver)
{
    Passed &state = passed();
    QMutexLocker locker(&state.mutex);
    state.replace(listeners, handOver);
}

std::vector<int> KeptListeners::take()
{
    adopt();
    Passed &state = passed();
    QMutexLocker locker(&state.mutex);
    std::vector<int> taken;
    for (const int fd : state.listeners) {
        if (ListeningSocket::placeOf(fd))
            taken.push_back(fd);
        else
            ::close(fd);
    }
    state.listeners.clear();
    return taken;
}

bool KeptListeners::keep(const std::vector<int> &descriptors)
{
    adopt();
    Passed &state = passed();
    QMutexLocker locker(&state.mutex);
    if (state.handOver < 0)
        return false;
    if (ListenerHandOver::send(state.handOver, descriptors)) {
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
