#include "vorncore/peeraccount.h"

#include "qtkit/filedescriptor.h"

#include <QHostAddress>

#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <sys/types.h>

namespace core {

namespace {

struct Endpoint
{
    int family = AF_UNSPEC;
    // Network order, as the kernel's socket ids take them.
    quint32 address[4] = {};
    quint16 port = 0;
};

// An IPv6 socket that serves IPv4 clients sees them as ::ffff:a.b.c.d; their own sockets
// are IPv4 ones.
Endpoint endpointOf(const sockaddr_storage &storage)
{
    Endpoint endpoint;
    if (storage.ss_family == AF_INET) {
        const auto &in = reinterpret_cast<const sockaddr_in &>(storage);
        endpoint.family = AF_INET;
        endpoint.address[0] = in.sin_addr.s_addr;
        endpoint.port = in.sin_port;
    } else if (storage.ss_family == AF_INET6) {
        const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(storage);
        endpoint.port = in6.sin6_port;
        if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
            endpoint.family = AF_INET;
            std::memcpy(endpoint.address, in6.sin6_addr.s6_addr + 12, 4);
        } else {
            endpoint.family = AF_INET6;
            std::memcpy(endpoint.address, in6.sin6_addr.s6_addr, 16);
        }
    }
    return endpoint;
}

// The owner of the socket at the other end of a connection within this computer, asked of
// the kernel by the connection's two ends; nothing for a peer on another computer.
std::optional<uid_t> localPeerOwner(const Endpoint &local, const Endpoint &peer)
{
    if (local.family != peer.family || local.family == AF_UNSPEC)
        return std::nullopt;
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message = {};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    inet_diag_req_v2 &request = message.request;
    request.sdiag_family = quint8(local.family);
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = ~0U;
    // The peer's socket as it sees itself: its own end first.
    request.id.idiag_sport = peer.port;
    request.id.idiag_dport = local.port;
    std::memcpy(request.id.idiag_src, peer.address, sizeof peer.address);
    std::memcpy(request.id.idiag_dst, local.address, sizeof local.address);
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    const qtkit::FileDescriptor diag(
            ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!diag.isOpen() || ::send(diag.fd(), &message, sizeof message, 0) < 0)
        return std::nullopt;
    alignas(nlmsghdr) char answer[8192];
    const ssize_t size = ::recv(diag.fd(), answer, sizeof answer, 0);
    const auto *header = reinterpret_cast<const nlmsghdr *>(answer);
    if (size < ssize_t(sizeof *header) || !NLMSG_OK(header, size)
        || header->nlmsg_type != SOCK_DIAG_BY_FAMILY
        || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return std::nullopt;
    return static_cast<const inet_diag_msg *>(NLMSG_DATA(header))->idiag_uid;
}

} // namespace

QString PeerAccount::of(int socketDescriptor)
{
    sockaddr_storage local = {};
    sockaddr_storage peer = {};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (::getsockname(socketDescriptor, reinterpret_cast<sockaddr *>(&local), &localLength) != 0
        || ::getpeername(socketDescriptor, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
        return QString();
    if (const std::optional<uid_t> owner = localPeerOwner(endpointOf(local), endpointOf(peer)))
        return QStringLiteral("uid %1").arg(*owner);
    return QHostAddress(reinterpret_cast<const sockaddr *>(&peer)).toString();
}

} // namespace core
