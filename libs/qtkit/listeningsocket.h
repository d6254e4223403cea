#pragma once

#include <QHostAddress>

#include <optional>

namespace qtkit {

// A socket listening for TCP connections: where it listens, and a new one.
class ListeningSocket
{
public:
    // The queue of connections not taken yet of a socket made here: as QTcpServer has it.
    static constexpr int Backlog = 50;

    // Where a socket listens.
    struct Place
    {
        // QHostAddress::Any for a socket that takes both IPv4 and IPv6 connections,
        // AnyIPv6 for one that takes IPv6 connections only.
        QHostAddress address;
        quint16 port = 0;

        // Whether the connections to address reach it; QHostAddress::Any stands for every
        // address.
        bool reaches(const QHostAddress &to) const;
        // Whether it holds any address of address (QHostAddress::Any: of every address),
        // so that nobody else can listen there at its port.
        bool overlaps(const QHostAddress &with) const;
    };

    // Where the descriptor listens for TCP; nothing for any other descriptor.
    static std::optional<Place> placeOf(int fd);

    // Who else may listen on the same address and port beside a new socket.
    enum class Sharing {
        Nobody,
        // Other sockets of the same account that share too (SO_REUSEPORT), as systemd's
        // socket units with ReusePort= have them, so that two units may hold one port.
        SameAccount,
    };

    // A new socket listening on address and port, closed on exec and not blocking; -1, with
    // errno set, when there can be none. A loopback address is taken also while the computer
    // does not have it yet (IPv6 switched on later, a network namespace whose loopback is
    // not up yet), so that the port is the program's there from the start and connections
    // reach it once the address is there. QHostAddress::Any listens on every address of both
    // families, or of IPv4 where the computer has no IPv6.
    static int open(const QHostAddress &address, quint16 port, Sharing sharing = Sharing::Nobody);

    // Whether the computer has IPv6 at all: a kernel without it (or with it switched off at
    // boot, ipv6.disable=1) makes no IPv6 socket, and has no ::1 to listen on.
    static bool hasIpv6();
};

} // namespace qtkit
