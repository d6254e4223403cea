#pragma once

#include "support/foreignprocess.h"

#include <QtGlobal>

// A TCP listener on loopback held by a child process with the rights of another account,
// as another user of the computer holds a port it took first, until this goes. It takes
// every connection (or none) and keeps what it is sent, counting each byte. Needs root.
//
//     ForeignListener listener("nobody", ForeignListener::Mode::Taking);
//     ... connect to listener.port() ...
//     QCOMPARE(listener.bytesReceived(), 0);
class ForeignListener
{
public:
    enum class Mode {
        // Takes each connection at once and reads it.
        Taking,
        // Leaves each connection in its queue.
        Leaving,
        // Leaves each connection in its queue, half open there until it is sent something
        // (TCP_DEFER_ACCEPT).
        Deferring,
    };

    // On 127.0.0.1, at the port given or a free one.
    ForeignListener(const char *account, Mode mode, quint16 port = 0);

    // 0 when the child could not listen.
    quint16 port() const { return m_port; }
    // Ends the listener and tells how many bytes it was sent in all; -1 when that cannot
    // be known.
    qint64 bytesReceived();

private:
    ForeignProcess m_process;
    quint16 m_port = 0;
    bool m_ended = false;
};
