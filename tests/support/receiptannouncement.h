#pragma once

#include <QString>

// Tells the program listening on the local socket serverName of this account's runtime
// folder (qtkit::RuntimeFolder; the configurator's last receipt page listens on
// "receiptFile") where a new receipt picture lies: the path in UTF-8, nothing more. False,
// with a log line, when nobody listens, the name is not a socket of this account's, or the
// path does not go out; the picture is there all the same.
bool announceReceiptFile(const QString &serverName, const QString &path);
