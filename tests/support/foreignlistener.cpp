/*
 * Runs a TCP listener in a child process that sends two values over one pipe, in a fixed order:
 * its port at the start and the total of bytes received at the end. The constructor waits for the
 * port, so a listener with a nonzero port is ready when it returns. bytesReceived then closes
 * hold, which makes the child take a last look at its connections and send the total.
 */
#include "support/foreignlistener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const void *data, size_t size)
{
    return ::write(fd, data, size) == ssize_t(size);
}

// The child's work: listen, then take and read connections until hold ends, and tell the
// total on told.
void serve(ForeignListener::Mode mode, quint16 port, int hold, int told)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    quint16 listening = 0;
    const int deferSeconds = 600;
    // The first step that fails leaves listening at 0. getsockname replaces the port asked for
    // with the one bound, which matters when 0 asked for a free one.
    if (listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr *>(&address), size) == 0
        && (mode != ForeignListener::Mode::Deferring
            || ::setsockopt(listener, IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds,
                            sizeof deferSeconds)
                       == 0)
        && ::listen(listener, 16) == 0
        && ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        listening = ntohs(address.sin_port);
    // The 0 of a failure is sent too, before the child exits.
    if (!writeAll(told, &listening, sizeof listening) || listening == 0)
        ::_exit(3);
    // hold stays in slot 0 and the listener in slot 1. Only Taking counts the listener in; in the
    // other modes the loop in pass has nothing to visit and received stays 0.
    pollfd watched[64] = {{hold, POLLIN, 0}, {listener, POLLIN, 0}};
    nfds_t count = mode == ForeignListener::Mode::Taking ? 2 : 1;
    qint64 received = 0;
    // What the connections hold; with wait false, what has arrived so far, every waiting
    // connection taken.
    const auto pass = [&](bool wait) {
        if (::poll(watched, count, wait ? -1 : 0) < 0)
            return;
        // Connections accepted below raise count while this loop runs. In a waiting pass their
        // revents is still 0, so they are left to the next poll; with wait false they are read in
        // the same pass.
        for (nfds_t i = 1; i < count; ++i) {
            if (watched[i].fd < 0 || (wait && watched[i].revents == 0))
                continue;
            if (watched[i].fd == listener) {
                int connection;
                while ((connection = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0) {
                    // Of the 64 slots two are taken, which leaves 62 connections over the child's
                    // life, as slots are not used again. Further ones are accepted and closed.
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
            // 0 means the peer closed its side. EAGAIN only means that nothing more has arrived
            // yet, so that connection stays watched.
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                ::close(watched[i].fd);
                // Ignored by poll from now on.
                watched[i].fd = -1;
            }
        }
    };
    ::fcntl(listener, F_SETFL, O_NONBLOCK);
    // Closing the other end of hold makes poll set revents here, even with no byte written to it.
    while (watched[0].revents == 0)
        pass(true);
    // Once more for what came just before the end, the connections being taken first.
    pass(false);
    pass(false);
    if (!writeAll(told, &received, sizeof received))
        ::_exit(5);
}

} // namespace

ForeignListener::ForeignListener(const char *account, Mode mode, quint16 port)
    : m_process(account, [mode, port](int hold, int told) { serve(mode, port, hold, told); })
{
    if (!m_process.read(&m_port, sizeof m_port))
        m_port = 0;
}

qint64 ForeignListener::bytesReceived()
{
    if (m_ended)
        return -1;
    m_ended = true;
    // The child sends its total only after hold has closed, so reading before this would wait
    // forever.
    m_process.finish();
    qint64 received = -1;
    if (m_port == 0 || !m_process.read(&received, sizeof received))
        received = -1;
    m_process.stop();
    return received;
}
