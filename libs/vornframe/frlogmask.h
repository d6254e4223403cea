#pragma once

#include <QByteArray>

// Frames are logged whole, and two commands carry a password: the mode entry (the
// connection password) and a write into a cashier's password cell; the answer to a read
// of that cell carries one too. These helpers return copies in which the password bytes
// read '*'.
namespace FrLogMask {

// Whether the command (unescaped frame data, a direct command or a task-buffer add
// request) reads a cashier's password cell, so that its answer is a secret.
bool readsPassword(const QByteArray &data);

// Unescaped frame data (without frame id), a direct command or a task-buffer add request.
QByteArray maskData(const QByteArray &data);
// Escaped bytes behind the frame id, possibly cut short or followed by the CRC.
QByteArray maskEscaped(const QByteArray &escaped);
// A whole frame as it stands on the wire.
QByteArray maskFrame(const QByteArray &frame);
// A whole frame whose data bytes from secretFrom on are a secret.
QByteArray maskFrame(const QByteArray &frame, int secretFrom);

} // namespace FrLogMask
