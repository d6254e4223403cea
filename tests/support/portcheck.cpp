/*
 * Tests a port by really opening, binding and listening on a socket, then closing it. The work is
 * split in two: place() turns a Qt address into a plain socket address beforehand, and canListen()
 * on a Place makes system calls alone.
 */
#include "support/portcheck.h"

#include <QHostAddress>

#include <cstring>
#include <netinet/in.h>
#include <unistd.h>

PortCheck::Place PortCheck::place(const QHostAddress &address, quint16 port, bool shared)
{
    Place place;
    place.shared = shared;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *ipv4 = reinterpret_cast<sockaddr_in *>(&place.address);
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(port);
        ipv4->sin_addr.s_addr = htonl(address.toIPv4Address());
        place.length = sizeof *ipv4;
        return place;
    }
    auto *ipv6 = reinterpret_cast<sockaddr_in6 *>(&place.address);
    ipv6->sin6_family = AF_INET6;
    ipv6->sin6_port = htons(port);
    // For Any the address bytes stay zero, which is the unspecified IPv6 address; other addresses
    // are copied in.
    place.bothFamilies = address == QHostAddress(QHostAddress::Any);
    if (!place.bothFamilies) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&ipv6->sin6_addr, &bytes, sizeof bytes);
    }
    place.length = sizeof *ipv6;
    return place;
}

bool PortCheck::canListen(const QHostAddress &address, quint16 port)
{
    return canListen(place(address, port));
}

bool PortCheck::canListen(const Place &place) noexcept
{
    // A family that the system does not support fails here and counts as not listenable.
    const int fd = ::socket(place.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    // Must be set before bind(). With 1, an IPv6 socket leaves IPv4 alone, so a port taken on IPv4
    // does not spoil its result.
    const int only = place.bothFamilies ? 0 : 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (place.shared)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    if (place.address.ss_family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    // Both calls have to succeed: with SO_REUSEADDR a bind() alone may pass where listen() is
    // refused.
    const bool listening
            = ::bind(fd, reinterpret_cast<const sockaddr *>(&place.address), place.length) == 0
              && ::listen(fd, 1) == 0;
    ::close(fd);
    return listening;
}

bool PortCheck::hasIpv6Loopback()
{
    // Port 0 lets the system choose, so no particular port being busy can turn the answer.
    return canListen(QHostAddress(QHostAddress::LocalHostIPv6), 0);
}
