#pragma once

#include <QString>

namespace bus {

// Where a bus client finds the broker: a Unix socket, named by its absolute path, or
// host:port. A client hands its account's password to whatever answers there, so the
// installation's broker listens on a socket in a folder that only root and the broker's
// account may write (deploy/relayd.conf): while that broker is down, no other account of
// the computer can take its place, as any account could on a free port above 1023.
class RelaydAddress
{
public:
    // The installation's broker, which the clients reach when RELAYD_ADDRESS is unset.
    static constexpr char InstalledSocket[] = "/var/lib/mosquitto/relayd.sock";

    // RELAYD_ADDRESS, or the installed socket when it is unset or empty. A value of
    // neither form is logged, once, and names no broker: taken for another address, it
    // would hand the password to whoever listens there.
    static RelaydAddress fromEnvironment();
    static RelaydAddress parse(const QString &text);

    bool isValid() const { return !m_host.isEmpty(); }
    bool isSocket() const { return isValid() && m_port == 0; }
    // As the client library takes them: the socket's path and port 0, or host and port.
    QString host() const { return m_host; }
    int port() const { return m_port; }
    // As RELAYD_ADDRESS writes it.
    QString toString() const;
    // Why it names no broker; empty when it is valid.
    QString problem() const { return m_problem; }

private:
    RelaydAddress() = default;

    QString m_host;
    int m_port = 0;
    QString m_problem;
};

} // namespace bus
