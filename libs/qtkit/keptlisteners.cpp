#include "qtkit/keptlisteners.h"

#include <QByteArray>
#include <QDebug>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace qtkit {

namespace {

// As the manager passes them.
constexpr int FirstPassed = 3;
const char ListenFds[] = "LISTEN_FDS";
const char ListenPid[] = "LISTEN_PID";
const char ListenFdNames[] = "LISTEN_FDNAMES";

struct Passed
{
    QMutex mutex;
    bool adopted = false;
    std::vector<int> listeners;
    int handOver = -1;
    // A failed hand-over is told of once.
    bool handOverFailed = false;
};

Passed &passed()
{
    static Passed instance;
    return instance;
}

int intOption(int fd, int level, int name)
{
    int value = 0;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

bool isListeningStream(int fd)
{
    return intOption(fd, SOL_SOCKET, SO_TYPE) == SOCK_STREAM
           && intOption(fd, SOL_SOCKET, SO_ACCEPTCONN) == 1;
}

bool listensOn(int fd, const QHostAddress &address, quint16 port)
{
    if (!isListeningStream(fd) || intOption(fd, SOL_SOCKET, SO_PROTOCOL) != IPPROTO_TCP)
        return false;
    sockaddr_storage local = {};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return false;
    const QHostAddress bound(reinterpret_cast<const sockaddr *>(&local));
    quint16 boundPort = 0;
    if (local.ss_family == AF_INET)
        boundPort = ntohs(reinterpret_cast<const sockaddr_in *>(&local)->sin_port);
    else if (local.ss_family == AF_INET6)
        boundPort = ntohs(reinterpret_cast<const sockaddr_in6 *>(&local)->sin6_port);
    if (boundPort != port)
        return false;
    if (address == QHostAddress(QHostAddress::Any)) {
        // Qt listens on every address through one IPv6 socket that takes IPv4 too, or through
        // an IPv4 one where the computer has no IPv6.
        if (local.ss_family == AF_INET6)
            return bound.isEqual(QHostAddress(QHostAddress::AnyIPv6),
                                 QHostAddress::StrictConversion)
                   && intOption(fd, IPPROTO_IPV6, IPV6_V6ONLY) == 0;
        return bound.isEqual(QHostAddress(QHostAddress::AnyIPv4), QHostAddress::StrictConversion);
    }
    return bound.isEqual(address, QHostAddress::StrictConversion);
}

bool closeOnExec(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    return flags >= 0 && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

} // namespace

void KeptListeners::adopt()
{
    Passed &state = passed();
    QMutexLocker locker(&state.mutex);
    if (state.adopted)
        return;
    state.adopted = true;
    bool pidOk = false;
    const qint64 pid = qEnvironmentVariable(ListenPid).toLongLong(&pidOk);
    // Meant for this process, not for one that started it.
    if (pidOk && pid == qint64(::getpid())) {
        bool countOk = false;
        const int count = qEnvironmentVariableIntValue(ListenFds, &countOk);
        for (int fd = FirstPassed; countOk && fd < FirstPassed + count; ++fd) {
            if (closeOnExec(fd))
                state.listeners.push_back(fd);
        }
        bool handOverOk = false;
        const int handOver = qEnvironmentVariableIntValue(HandOverVariable, &handOverOk);
        if (handOverOk && handOver >= FirstPassed
            && intOption(handOver, SOL_SOCKET, SO_TYPE) == SOCK_SEQPACKET && closeOnExec(handOver))
            state.handOver = handOver;
    }
    for (const char *name : {ListenFds, ListenPid, ListenFdNames, HandOverVariable})
        qunsetenv(name);
}

int KeptListeners::take(const QHostAddress &address, quint16 port)
{
    adopt();
    Passed &state = passed();
    QMutexLocker locker(&state.mutex);
    for (auto it = state.listeners.begin(); it != state.listeners.end(); ++it) {
        if (listensOn(*it, address, port)) {
            const int fd = *it;
            state.listeners.erase(it);
            return fd;
        }
    }
    return -1;
}

void KeptListeners::keep(const QVector<int> &descriptors)
{
    adopt();
    Passed &state = passed();
    QMutexLocker locker(&state.mutex);
    for (const int fd : state.listeners)
        ::close(fd);
    state.listeners.clear();
    if (state.handOver < 0)
        return;
    std::vector<char> control(CMSG_SPACE(sizeof(int) * size_t(descriptors.size())));
    char payload = 'L';
    iovec data = {&payload, sizeof payload};
    msghdr message = {};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    if (!descriptors.isEmpty()) {
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        cmsghdr *header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * size_t(descriptors.size()));
        std::memcpy(CMSG_DATA(header), descriptors.constData(),
                    sizeof(int) * size_t(descriptors.size()));
    }
    if (::sendmsg(state.handOver, &message, MSG_DONTWAIT | MSG_NOSIGNAL) == sizeof payload) {
        state.handOverFailed = false;
        return;
    }
    if (!state.handOverFailed)
        qWarning().noquote() << "The listening sockets cannot be handed to the services manager:"
                             << qt_error_string(errno)
                             << "- between this run and the next, the ports are free";
    state.handOverFailed = true;
}

} // namespace qtkit
