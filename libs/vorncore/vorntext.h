#pragma once

#include <QByteArray>
#include <QString>

namespace core {

// Text travels to and from the register in CP866.
class VornText
{
public:
    static QByteArray toDevice(const QString &text);
    // Stops at the first zero byte: fixed-width fields are padded with zeros.
    static QString fromDevice(const QByteArray &bytes);
};

} // namespace core
