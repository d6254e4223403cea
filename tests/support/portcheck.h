#pragma once

#include <QtGlobal>

#include <sys/socket.h>

class QHostAddress;

// Whether a port could be listened on now, as any program of the computer could try it:
// with SO_REUSEADDR, as most servers set it, and SO_REUSEPORT when asked.
class PortCheck
{
public:
    // A place to listen on: made beforehand, so that a child of a test with threads can try
    // it.
    struct Place
    {
        sockaddr_storage address = {};
        socklen_t length = 0;
        // For the unspecified address of IPv6: whether IPv4 is taken too.
        bool bothFamilies = false;
        // SO_REUSEPORT too, with which sockets of one account share a port.
        bool shared = false;
    };

    // QHostAddress::Any: the unspecified address of IPv6, with IPv4 too.
    static Place place(const QHostAddress &address, quint16 port, bool shared = false);
    static bool canListen(const QHostAddress &address, quint16 port);
    // Async-signal-safe.
    static bool canListen(const Place &place) noexcept;
    // Whether the computer has the IPv6 loopback address ::1.
    static bool hasIpv6Loopback();
};
