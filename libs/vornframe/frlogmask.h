#pragma once

#include <QByteArray>

// Frames are logged whole, and two commands carry a password: the mode entry (the
// connection password) and a write into a cashier's password cell. These helpers return
// copies in which the password bytes read '*'.
namespace FrLogMask {

// Unescaped frame data (without frame id), a direct command or a task-buffer add request.
QByteArray maskData(const QByteArray &data);
// Escaped bytes behind the frame id, possibly cut short or followed by the CRC.
QByteArray maskEscaped(const QByteArray &escaped);
// A whole frame as it stands on the wire.
QByteArray maskFrame(const QByteArray &frame);

} // namespace FrLogMask
