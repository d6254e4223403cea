/*
 * Appends fields to one byte array and returns the object, so that calls can be chained. A refusal
 * does not stop the chain: later fields are still appended, so isRefused() has to be asked before
 * data() is used.
 */
#include "protocol/frcommandparams.h"

#include "qtkit/bcd.h"

FrCommandParams &FrCommandParams::byte(quint8 value)
{
    m_data.append(char(value));
    return *this;
}

FrCommandParams &FrCommandParams::bytes(const QByteArray &value)
{
    m_data.append(value);
    return *this;
}

FrCommandParams &FrCommandParams::bcd(qint64 value, int digits, quint8 errorCode)
{
    // A field holds two digits a byte: one digit asked gives a byte for a day or an hour.
    qint64 limit = 1;
    // The limit is 100 per byte: 1 digit gives 100, 12 digits give 10^12. Above 18 digits it would
    // overflow qint64.
    for (int i = 0; i < (digits + 1) / 2; ++i)
        limit *= 100;
    if (value >= limit)
        return refuse(errorCode);
    return bcdAtLeast(value, digits, errorCode);
}

FrCommandParams &FrCommandParams::bcdAtLeast(qint64 value, int digits, quint8 errorCode)
{
    if (value < 0)
        return refuse(errorCode);
    m_data.append(qtkit::BCD::int2bcd(quint64(value), uchar(digits)));
    return *this;
}

FrCommandParams &FrCommandParams::padded(const QByteArray &value, int size)
{
    m_data.append(value.left(size));
    if (value.size() < size)
        m_data.append(QByteArray(size - value.size(), '\0'));
    return *this;
}

FrCommandParams &FrCommandParams::refuse(quint8 errorCode)
{
    // Zero means not refused, so errorCode must not be 0.
    if (m_errorCode == 0)
        m_errorCode = errorCode;
    return *this;
}
