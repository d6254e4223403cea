#pragma once

#include <QString>
#include <QStringList>

// The socat process that joins two pseudo-terminals into a null-modem pair and keeps a link
// named after each port in the ports folder. It runs detached, so the pair outlives the
// program that made it; it is known again by its process id and its arguments.
class NullModemRelay
{
public:
    NullModemRelay(const QString &folder, const QString &portA, const QString &portB);

    // The relay's process id once both links are there, 0 when it could not be started.
    qint64 start() const;
    // The process of that id is this pair's relay.
    bool isRunning(qint64 pid) const;
    // Ends the relay when it runs and removes the links that are left.
    void stop(qint64 pid) const;

private:
    QStringList arguments() const;
    QString link(const QString &port) const;
    bool linksPresent() const;
    void removeLinks() const;
    // Waits until the relay has gone.
    bool waitGone(qint64 pid, int msecs) const;

    QString m_folder;
    QString m_portA;
    QString m_portB;
};
