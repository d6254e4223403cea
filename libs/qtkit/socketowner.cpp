#include "qtkit/socketowner.h"

#include "qtkit/filedescriptor.h"

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace qtkit {

namespace {

struct Endpoint
{
    int family = AF_UNSPEC;
    // Network order, as the kernel's socket ids take them.
    quint32 address[4] = {};
    quint16 port = 0;

    bool isLoopback() const
    {
        if (family == AF_INET)
            return (ntohl(address[0]) >> 24) == 127;
        static const quint32 loopback[4] = {0, 0, 0, htonl(1)};
        return family == AF_INET6 && std::memcmp(address, loopback, sizeof loopback) == 0;
    }
    bool isUnspecified() const
    {
        static const quint32 none[4] = {};
        return std::memcmp(address, none, sizeof none) == 0;
    }
};

// An IPv6 socket that serves IPv4 clients sees them as ::ffff:a.b.c.d; their own sockets
// are IPv4 ones, and the kernel finds an IPv6 socket that talks IPv4 by its IPv4 ends.
Endpoint endpointOf(const sockaddr *address)
{
    Endpoint endpoint;
    if (address->sa_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(address);
        endpoint.family = AF_INET;
        endpoint.address[0] = in->sin_addr.s_addr;
        endpoint.port = in->sin_port;
    } else if (address->sa_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(address);
        endpoint.port = in6->sin6_port;
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
            endpoint.family = AF_INET;
            std::memcpy(endpoint.address, in6->sin6_addr.s6_addr + 12, 4);
        } else {
            endpoint.family = AF_INET6;
            std::memcpy(endpoint.address, in6->sin6_addr.s6_addr, 16);
        }
    }
    return endpoint;
}

bool isOwnAddress(const Endpoint &endpoint)
{
    if (endpoint.isLoopback())
        return true;
    ifaddrs *list = nullptr;
    // Unknown: as the computer's, so that the caller does not take it for another's.
    if (::getifaddrs(&list) != 0)
        return true;
    bool own = false;
    for (const ifaddrs *entry = list; entry && !own; entry = entry->ifa_next) {
        if (!entry->ifa_addr)
            continue;
        const Endpoint candidate = endpointOf(entry->ifa_addr);
        own = candidate.family == endpoint.family
              && std::memcmp(candidate.address, endpoint.address, sizeof endpoint.address) == 0;
    }
    ::freeifaddrs(list);
    return own;
}

struct Found
{
    uid_t uid = 0;
    // 0 for a socket that no program holds: one waiting in its listener's queue, or one
    // whose program has closed it.
    quint32 inode = 0;
    quint8 state = 0;
};

// The kernel's socket by its own end (source) and the other (destination); a destination
// of nothing finds the listener that takes connections to the source. A socket bound to a
// device is found only when its device is named, every other with or without one.
std::optional<Found> lookUp(const Endpoint &source, const Endpoint &destination, quint32 interface)
{
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message = {};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    inet_diag_req_v2 &request = message.request;
    request.sdiag_family = quint8(source.family);
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = ~0U;
    request.id.idiag_sport = source.port;
    request.id.idiag_dport = destination.port;
    std::memcpy(request.id.idiag_src, source.address, sizeof source.address);
    std::memcpy(request.id.idiag_dst, destination.address, sizeof destination.address);
    request.id.idiag_if = interface;
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    const FileDescriptor diag(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!diag.isOpen() || ::send(diag.fd(), &message, sizeof message, 0) < 0)
        return std::nullopt;
    alignas(nlmsghdr) char answer[8192];
    sockaddr_nl sender = {};
    socklen_t senderLength = sizeof sender;
    const ssize_t size = ::recvfrom(diag.fd(), answer, sizeof answer, 0,
                                    reinterpret_cast<sockaddr *>(&sender), &senderLength);
    const auto *header = reinterpret_cast<const nlmsghdr *>(answer);
    // Only the kernel speaks for the kernel.
    if (size < ssize_t(sizeof *header) || sender.nl_pid != 0 || !NLMSG_OK(header, size)
        || header->nlmsg_type != SOCK_DIAG_BY_FAMILY
        || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return std::nullopt;
    const auto *found = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
    return Found {found->idiag_uid, found->idiag_inode, found->idiag_state};
}

// As lookUp, with the computer's devices named one after the other when the socket is not
// found without one: any account may bind its sockets to a device.
std::optional<Found> lookUpOnAnyDevice(const Endpoint &source, const Endpoint &destination)
{
    if (std::optional<Found> found = lookUp(source, destination, 0))
        return found;
    struct if_nameindex *const devices = ::if_nameindex();
    if (!devices)
        return std::nullopt;
    std::optional<Found> found;
    for (const struct if_nameindex *device = devices; device->if_index != 0 && !found; ++device)
        found = lookUp(source, destination, device->if_index);
    ::if_freenameindex(devices);
    return found;
}

std::optional<uid_t> listenerAt(Endpoint endpoint)
{
    const Endpoint nothing {endpoint.family, {}, 0};
    const std::optional<Found> found = lookUpOnAnyDevice(endpoint, nothing);
    if (!found || found->state != TCP_LISTEN || found->inode == 0)
        return std::nullopt;
    return found->uid;
}

} // namespace

SocketOwner::Peer SocketOwner::peerOf(int descriptor)
{
    sockaddr_storage localAddress = {};
    sockaddr_storage peerAddress = {};
    socklen_t localLength = sizeof localAddress;
    socklen_t peerLength = sizeof peerAddress;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&localAddress), &localLength) != 0
        || ::getpeername(descriptor, reinterpret_cast<sockaddr *>(&peerAddress), &peerLength) != 0)
        return Peer();
    const Endpoint local = endpointOf(reinterpret_cast<const sockaddr *>(&localAddress));
    const Endpoint peer = endpointOf(reinterpret_cast<const sockaddr *>(&peerAddress));
    if (local.family != peer.family || local.family == AF_UNSPEC)
        return Peer();

    // The peer's socket as it sees itself: its own end first. Most are bound to no device
    // and found at once; another computer's is never found, and is not looked for on
    // every device.
    std::optional<Found> found = lookUp(peer, local, 0);
    if (!found) {
        if (!isOwnAddress(peer))
            return Peer {false, std::nullopt};
        found = lookUpOnAnyDevice(peer, local);
    }
    if (!found)
        return Peer();
    if (found->inode != 0)
        return Peer {true, found->uid};
    // Not taken from its listener yet: no program holds it, and some kernels say root for
    // it whoever listens.
    if (found->state == TCP_ESTABLISHED || found->state == TCP_SYN_RECV)
        return Peer {true, listenerAt(peer)};
    return Peer();
}

std::optional<uid_t> SocketOwner::listenerOf(const QString &address, quint16 port)
{
    Endpoint endpoint;
    const QByteArray text = address.toLatin1();
    if (::inet_pton(AF_INET, text.constData(), endpoint.address) == 1)
        endpoint.family = AF_INET;
    else if (::inet_pton(AF_INET6, text.constData(), endpoint.address) == 1)
        endpoint.family = AF_INET6;
    else
        return std::nullopt;
    if (endpoint.isUnspecified()) {
        if (endpoint.family == AF_INET)
            endpoint.address[0] = htonl(INADDR_LOOPBACK);
        else
            endpoint.address[3] = htonl(1);
    }
    endpoint.port = htons(port);
    return listenerAt(endpoint);
}

} // namespace qtkit
