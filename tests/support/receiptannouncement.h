#pragma once

#include <QString>

// Tells the program listening on the local socket serverName (the configurator's last
// receipt page listens on "receiptFile") where a new receipt picture lies: the path in
// UTF-8, nothing more. False, with a log line, when nobody listens or the path does not
// go out; the picture is there all the same.
bool announceReceiptFile(const QString &serverName, const QString &path);
