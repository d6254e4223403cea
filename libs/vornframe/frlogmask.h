#pragma once

#include <QByteArray>

// Frames are logged whole, and the mode-entry command carries the connection password:
// these helpers return copies in which the password bytes read '*'.
namespace FrLogMask {

// Unescaped frame data (without frame id), a direct command or a task-buffer add request.
QByteArray maskData(const QByteArray &data);
// Escaped bytes behind the frame id, possibly cut short or followed by the CRC.
QByteArray maskEscaped(const QByteArray &escaped);
// A whole frame as it stands on the wire.
QByteArray maskFrame(const QByteArray &frame);

} // namespace FrLogMask
