#pragma once

#include "support/foreignprocess.h"

#include <QtGlobal>

// Another account (nobody, when the test runs as root) that tries, over and over until it
// is stopped, to listen on a port at 127.0.0.1, at ::1 and at every address, alone and
// sharing the port (SO_REUSEPORT), as a program that would stand in for the register would.
class PortProber
{
public:
    struct Outcome
    {
        long attempts = -1;
        // How often it could listen there.
        long taken = 0;
    };

    explicit PortProber(quint16 port);

    Outcome stop();

private:
    ForeignProcess m_process;
    bool m_stopped = false;
    Outcome m_outcome;
};
