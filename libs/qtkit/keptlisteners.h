#pragma once

#include <QVector>
#include <QtGlobal>

class QHostAddress;

namespace qtkit {

// Listening sockets that the services manager keeps for a program while it runs it, so that
// between two runs of the program (a crash, a kill, a restart) no other account can listen
// on its ports: clients that connect meanwhile wait in the sockets' backlog for the next run.
// The manager passes what it keeps as systemd does (LISTEN_FDS sockets from descriptor 3,
// for the process that LISTEN_PID names), and the program hands the sockets it listens on
// to the manager through the socket named in HandOverVariable, whereupon the manager keeps
// those instead. A program started otherwise finds neither, and nothing here does anything.
class KeptListeners
{
public:
    // The descriptor of the socket that the manager takes the program's listening sockets
    // on. Valid, as the passed sockets are, only in the process that LISTEN_PID names.
    static constexpr const char *HandOverVariable = "QTKIT_LISTENERS_HANDOVER";

    // Takes over what the manager passed: the descriptors are closed on exec from then on
    // and the variables leave the environment, so that no program this one starts takes
    // them for its own. The first call does it, later ones change nothing; call it before
    // the program starts threads, since it changes the environment.
    static void adopt();
    // A passed socket that listens for TCP on that address and port, which the caller then
    // owns; -1 when there is none. QHostAddress::Any matches a socket on every address.
    static int take(const QHostAddress &address, quint16 port);
    // Closes the passed sockets that were not taken, and hands these listening sockets to
    // the manager, which keeps them instead of what it kept. The caller keeps its own.
    static void keep(const QVector<int> &descriptors);
};

} // namespace qtkit
