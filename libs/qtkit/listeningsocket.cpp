/*
 * Opens TCP sockets that listen on a given address and port, and finds out from a descriptor where
 * it listens. open() chooses the address family and leaves the steps from socket() to listen() to
 * openIn(), which returns a finished descriptor, or -1 with errno set and nothing left open.
 * placeOf() goes the other way and yields a Place, whose reaches() and overlaps() compare
 * addresses, wildcards included. An IPv6 socket that also takes IPv4 stands for QHostAddress::Any
 * in both directions.
 */
#include "qtkit/listeningsocket.h"

#include "qtkit/listenerhandover.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qtkit {

namespace {

int intOption(int fd, int level, int name)
{
    int value = 0;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

bool setOption(int fd, int level, int name, int value)
{
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// An IPv4 address and its form mapped into IPv6 count as the same.
bool sameAddress(const QHostAddress &one, const QHostAddress &other)
{
    return one.isEqual(other, QHostAddress::ConvertV4MappedToIPv4);
}

// -1 with errno kept.
int closed(int fd)
{
    // close() may set errno itself and hide why the socket could not be opened.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

int openIn(int family, const QHostAddress &address, quint16 port, ListeningSocket::Sharing sharing)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0)
        return -1;
    // As QTcpServer does: a port whose last connections linger in TIME_WAIT is taken at once.
    if (!setOption(fd, SOL_SOCKET, SO_REUSEADDR, 1)
        || (sharing == ListeningSocket::Sharing::SameAccount
            && !setOption(fd, SOL_SOCKET, SO_REUSEPORT, 1)))
        return closed(fd);
    sockaddr_storage place = {};
    socklen_t length = 0;
    if (family == AF_INET6) {
        auto *ipv6 = reinterpret_cast<sockaddr_in6 *>(&place);
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(port);
        // Any belongs to neither family, so it takes the zeroed bytes, which are the unspecified
        // IPv6 address.
        const Q_IPV6ADDR bytes = address.protocol() == QAbstractSocket::IPv6Protocol
                                         ? address.toIPv6Address()
                                         : Q_IPV6ADDR {};
        static_assert(sizeof bytes == sizeof ipv6->sin6_addr, "an IPv6 address");
        std::memcpy(&ipv6->sin6_addr, &bytes, sizeof bytes);
        length = sizeof *ipv6;
        // The unspecified address of IPv6 takes IPv4 as well, as QTcpServer's Any does;
        // every other IPv6 address only itself.
        if (!setOption(fd, IPPROTO_IPV6, IPV6_V6ONLY,
                       address == QHostAddress(QHostAddress::Any) ? 0 : 1))
            return closed(fd);
    } else {
        auto *ipv4 = reinterpret_cast<sockaddr_in *>(&place);
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(port);
        // toIPv4Address() gives host byte order, while the socket structure wants network order.
        // Any gets here when open() falls back to IPv4.
        ipv4->sin_addr.s_addr = address == QHostAddress(QHostAddress::Any)
                                        ? htonl(INADDR_ANY)
                                        : htonl(address.toIPv4Address());
        length = sizeof *ipv4;
    }
    // Lets bind() succeed even while the loopback address is not configured. Like the options
    // above, it has to be set before bind().
    if (address.isLoopback() && !setOption(fd, SOL_IP, IP_FREEBIND, 1))
        return closed(fd);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&place), length) != 0
        || ::listen(fd, ListeningSocket::Backlog) != 0)
        return closed(fd);
    return fd;
}

} // namespace

bool ListeningSocket::Place::reaches(const QHostAddress &to) const
{
    if (address == QHostAddress(QHostAddress::Any))
        return true;
    // As a target, Any spans both families, so an address narrower than Any does not reach it.
    if (to == QHostAddress(QHostAddress::Any))
        return false;
    if (address == QHostAddress(QHostAddress::AnyIPv6))
        return to.protocol() == QAbstractSocket::IPv6Protocol;
    if (address == QHostAddress(QHostAddress::AnyIPv4))
        return to.protocol() == QAbstractSocket::IPv4Protocol;
    return sameAddress(address, to);
}

bool ListeningSocket::Place::overlaps(const QHostAddress &with) const
{
    // Asked both ways because reaches() is one-sided: a single IPv4 address does not reach
    // AnyIPv4, but AnyIPv4 reaches it. Ports are not compared; that is left to the caller.
    return reaches(with) || Place {with, port}.reaches(address);
}

std::optional<ListeningSocket::Place> ListeningSocket::placeOf(int fd)
{
    // Listening stream sockets can also be Unix sockets, so the protocol is checked as well.
    if (!ListenerHandOver::isListening(fd) || intOption(fd, SOL_SOCKET, SO_PROTOCOL) != IPPROTO_TCP)
        return std::nullopt;
    sockaddr_storage local = {};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return std::nullopt;
    Place place;
    place.address = QHostAddress(reinterpret_cast<const sockaddr *>(&local));
    if (local.ss_family == AF_INET) {
        place.port = ntohs(reinterpret_cast<const sockaddr_in *>(&local)->sin_port);
    } else if (local.ss_family == AF_INET6) {
        place.port = ntohs(reinterpret_cast<const sockaddr_in6 *>(&local)->sin6_port);
        // The local address reads the same whether or not IPv4 is taken too; only IPV6_V6ONLY
        // tells. If it cannot be read, the -1 leaves the narrower AnyIPv6.
        if (place.address == QHostAddress(QHostAddress::AnyIPv6)
            && intOption(fd, IPPROTO_IPV6, IPV6_V6ONLY) == 0)
            place.address = QHostAddress(QHostAddress::Any);
    } else {
        return std::nullopt;
    }
    return place;
}

int ListeningSocket::open(const QHostAddress &address, quint16 port, Sharing sharing)
{
    if (address == QHostAddress(QHostAddress::Any)) {
        const int fd = openIn(AF_INET6, address, port, sharing);
        // Only a system without IPv6 leads to the IPv4 try. After another error, such as a port in
        // use, that try would hide the cause and could serve fewer addresses than were asked for.
        if (fd >= 0 || errno != EAFNOSUPPORT)
            return fd;
        return openIn(AF_INET, address, port, sharing);
    }
    return openIn(address.protocol() == QAbstractSocket::IPv6Protocol ? AF_INET6 : AF_INET, address,
                  port, sharing);
}

bool ListeningSocket::hasIpv6()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    // Only a missing address family means no; other failures, such as running out of descriptors,
    // say nothing against IPv6 and give true.
    if (fd < 0)
        return errno != EAFNOSUPPORT;
    ::close(fd);
    return true;
}

} // namespace qtkit
