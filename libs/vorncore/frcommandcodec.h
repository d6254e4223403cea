#pragma once

#include "vornframe/frcmd.h"

#include <QByteArray>
#include <QVariantMap>

namespace core {

// Turns the parameter bytes of a device command into the named parameters that the
// executors read, and a handled command into the answer bytes that the client reads.
// One descriptor per command code drives both directions (see frcommandcodec.cpp).
class FrCommandCodec
{
public:
    static bool isKnown(quint8 code);

    // 0 and the named parameters, or the result code that refuses the bytes.
    static FrCmd::Result decode(quint8 code, const QByteArray &parameters, QVariantMap &data);

    // The answer to a handled command: its own answer when the result is 0, else
    // "U", the result code and 0x00.
    static QByteArray answer(const FrCmd &cmd);
    static QByteArray errorAnswer(FrCmd::Result result);
};

} // namespace core
