/*
 * Opens TCP connections to a loopback port from a child process and holds them there. The child
 * tries them one after another, tells the number that succeeded as a single int, then waits for
 * the end of hold. The constructor blocks until that int arrives.
 */
#include "support/foreignconnections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void connectAll(quint16 port, int count, ForeignConnections::From from, int hold, int told)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int connected = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            continue;
        if (from == ForeignConnections::From::OwnAddressesOnTheLoopbackDevice) {
            static const char device[] = "lo";
            sockaddr_in own = {};
            own.sin_family = AF_INET;
            own.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + quint32(i));
            if (::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device, sizeof device) != 0
                || ::bind(fd, reinterpret_cast<const sockaddr *>(&own), sizeof own) != 0)
                continue;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            ++connected;
    }
    if (::write(told, &connected, sizeof connected) != sizeof connected)
        ::_exit(3);
    char end;
    // Returns once the other end of hold is closed. The sockets are left open until the child
    // exits, which closes them.
    while (::read(hold, &end, 1) > 0) { }
}

} // namespace

ForeignConnections::ForeignConnections(const char *account, quint16 port, int count, From from)
    : m_process(account, [port, count, from](int hold, int told) {
        connectAll(port, count, from, hold, told);
    })
{
    if (!m_process.read(&m_connected, sizeof m_connected))
        m_connected = 0;
}
