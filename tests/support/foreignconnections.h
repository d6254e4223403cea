#pragma once

#include "support/foreignprocess.h"

#include <QtGlobal>

// Connections to a port of 127.0.0.1 made and held by a child process with the rights of
// another account, as another user of the computer would hold them, until this goes. Needs
// root.
class ForeignConnections
{
public:
    enum class From {
        Loopback,
        // Each socket bound to the loopback device and to an address of its own, 127.0.0.2
        // onwards: any account may do both.
        OwnAddressesOnTheLoopbackDevice,
    };

    ForeignConnections(const char *account, quint16 port, int count, From from = From::Loopback);

    int connected() const { return m_connected; }

private:
    ForeignProcess m_process;
    int m_connected = 0;
};
