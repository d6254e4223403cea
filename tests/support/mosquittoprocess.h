#pragma once

#include <QString>

class QProcess;

// What the tests' brokers have in common: where Mosquitto's programs are, a port to put
// a broker on, its start and its end.

// A program of the Mosquitto package (mosquitto, mosquitto_passwd) on PATH or where
// Debian installs it; empty when there is none.
QString mosquittoProgram(const QString &name);
// A loopback port that nothing listens on now; 0 when none was found. Another process
// may take it before the broker binds it.
quint16 freeLoopbackPort();
// Starts mosquitto (the program) on the configuration, whose listener is at address (in
// the form of RELAYD_ADDRESS: a loopback host:port or a socket's path), and waits, at most
// msecs, until it takes connections there; when it does not, ends it and says why in error.
bool startBroker(QProcess &broker, const QString &config, const QString &address, int msecs,
                 QString &error);
// Ends the broker: SIGTERM, so that it saves what it keeps, and SIGKILL when it has not
// ended msecs later.
void stopBroker(QProcess &broker, int msecs);
