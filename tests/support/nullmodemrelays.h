#pragma once

#include <QList>
#include <QString>

// The socat relays of the com0com stand-in, known by their command line, which makes the
// port links in a ports folder: what a test counts, and ends whatever its outcome, since the
// relays run detached and outlive it.
QList<qint64> nullModemRelaysIn(const QString &folder);
void killNullModemRelaysIn(const QString &folder);
