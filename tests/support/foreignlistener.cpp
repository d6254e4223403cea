#include "support/foreignlistener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const void *data, size_t size)
{
    return ::write(fd, data, size) == ssize_t(size);
}

// The child's work: listen, then take and read connections until hold is closed, and tell
// the total on told.
[[noreturn]] void serve(uid_t uid, gid_t gid, ForeignListener::Mode mode, quint16 port, int hold,
                        int told)
{
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0
        || ::setresuid(uid, uid, uid) != 0)
        ::_exit(2);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    quint16 listening = 0;
    const int deferSeconds = 600;
    if (listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr *>(&address), size) == 0
        && (mode != ForeignListener::Mode::Deferring
            || ::setsockopt(listener, IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds,
                            sizeof deferSeconds)
                       == 0)
        && ::listen(listener, 16) == 0
        && ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        listening = ntohs(address.sin_port);
    if (!writeAll(told, &listening, sizeof listening) || listening == 0)
        ::_exit(3);
    // No allocation after a fork of a process with threads: one of them may have held the
    // allocator's lock.
    pollfd watched[64] = {{hold, POLLIN, 0}, {listener, POLLIN, 0}};
    nfds_t count = mode == ForeignListener::Mode::Taking ? 2 : 1;
    qint64 received = 0;
    // What the connections hold; with wait false, what has arrived so far, every waiting
    // connection taken.
    const auto pass = [&](bool wait) {
        if (::poll(watched, count, wait ? -1 : 0) < 0)
            return;
        for (nfds_t i = 1; i < count; ++i) {
            if (watched[i].fd < 0 || (wait && watched[i].revents == 0))
                continue;
            if (watched[i].fd == listener) {
                int connection;
                while ((connection = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0) {
                    if (count < sizeof watched / sizeof *watched)
                        watched[count++] = {connection, POLLIN, 0};
                    else
                        ::close(connection);
                }
                continue;
            }
            char buffer[4096];
            ssize_t got;
            while ((got = ::recv(watched[i].fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
                received += got;
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                ::close(watched[i].fd);
                // Ignored by poll from now on.
                watched[i].fd = -1;
            }
        }
    };
    ::fcntl(listener, F_SETFL, O_NONBLOCK);
    while (watched[0].revents == 0)
        pass(true);
    // Once more for what came just before the end, the connections being taken first.
    pass(false);
    pass(false);
    ::_exit(writeAll(told, &received, sizeof received) ? 0 : 5);
}

} // namespace

ForeignListener::ForeignListener(const char *account, Mode mode, quint16 port)
{
    const passwd *user = ::getpwnam(account);
    int hold[2];
    int told[2];
    if (!user || ::pipe(hold) != 0)
        return;
    if (::pipe(told) != 0) {
        ::close(hold[0]);
        ::close(hold[1]);
        return;
    }
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    m_child = ::fork();
    if (m_child == 0) {
        ::close(hold[1]);
        ::close(told[0]);
        serve(uid, gid, mode, port, hold[0], told[1]);
    }
    ::close(hold[0]);
    ::close(told[1]);
    m_hold = hold[1];
    m_told = told[0];
    if (m_child > 0 && ::read(m_told, &m_port, sizeof m_port) != sizeof m_port)
        m_port = 0;
}

ForeignListener::~ForeignListener()
{
    bytesReceived();
    if (m_told >= 0)
        ::close(m_told);
}

qint64 ForeignListener::bytesReceived()
{
    if (m_hold < 0)
        return -1;
    ::close(m_hold);
    m_hold = -1;
    qint64 received = -1;
    if (m_port == 0 || ::read(m_told, &received, sizeof received) != sizeof received)
        received = -1;
    if (m_child > 0)
        ::waitpid(m_child, nullptr, 0);
    m_child = -1;
    return received;
}
