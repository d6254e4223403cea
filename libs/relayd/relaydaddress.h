#pragma once

#include <QString>

namespace bus {

// Where a bus client finds the broker: a Unix socket, named by its absolute path, or
// host:port.
class RelaydAddress
{
public:
    // The installation's broker, which the clients reach when RELAYD_ADDRESS is unset.
    static constexpr char Installed[] = "127.0.0.1:1883";

    // RELAYD_ADDRESS, or the installed broker when it is unset or empty. A value of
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
