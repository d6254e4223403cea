#pragma once

#include "support/registerscript.h"

#include <QObject>

#include <memory>

class QTcpServer;
class QTcpSocket;

// A scripted register on a loopback TCP port, for tests that need the link's real socket:
// the configurator's TCP link connects to it, and each connection gets a task buffer of
// its own that answers from the shared script (ScriptedTaskBuffer). It ends as a killed
// register does, its connections closed or reset under the link, and comes back on the
// same port. It lives in the test's thread.
//
//     ScriptedTcpRegister tcp(reg().script());
//     FrPortSettings().setTcpPort(tcp.listen());
//     reg().setLink(ScriptedRegisterController::Link::Tcp);
//     ... connect, drive a page ...
//     tcp.kill(ScriptedTcpRegister::Reset);
//     QVERIFY(tcp.listen() != 0);   // back on the same port
class ScriptedTcpRegister : public QObject
{
public:
    enum Ending {
        // The connections end as a register that exits closes them.
        Close,
        // The connections are reset, as the system does for a killed register that had
        // unread bytes.
        Reset,
    };

    explicit ScriptedTcpRegister(std::shared_ptr<RegisterScript> script);

    // Listens on a free loopback port the first time, on the same port afterwards; the
    // port, or 0 when it cannot listen.
    quint16 listen();
    // Ends every connection and stops listening.
    void kill(Ending ending);
    // The connections it has taken so far.
    int connections() const { return m_connections; }
    // While silent it takes connections and their bytes but answers nothing, as a register
    // that has been stopped (SIGSTOP) does; once it speaks again it answers what came
    // meanwhile.
    void setSilent(bool silent);

private:
    void serve(QTcpSocket *socket);

    std::shared_ptr<RegisterScript> m_script;
    QTcpServer *m_server;
    quint16 m_port = 0;
    int m_connections = 0;
    bool m_silent = false;
};
