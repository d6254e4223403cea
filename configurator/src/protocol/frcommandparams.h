#pragma once

#include <QByteArray>

// Builds the parameters of a device command field by field. A value that its field cannot
// hold is never cut: the first such value marks the parameters refused, with the result
// code the register itself would give for it.
class FrCommandParams
{
public:
    FrCommandParams &byte(quint8 value);
    FrCommandParams &bytes(const QByteArray &value);
    // Packed BCD in (digits + 1) / 2 bytes; refused with errorCode when the value is negative
    // or does not fit in those bytes.
    FrCommandParams &bcd(qint64 value, int digits, quint8 errorCode);
    // Packed BCD in at least (digits + 1) / 2 bytes and in more when the value needs them,
    // for a number that ends the parameters; refused with errorCode when it is negative.
    FrCommandParams &bcdAtLeast(qint64 value, int digits, quint8 errorCode);
    // Text or code padded with zero bytes, or cut, to exactly size bytes.
    FrCommandParams &padded(const QByteArray &value, int size);
    // Refuses the parameters with errorCode (a check the caller makes itself).
    FrCommandParams &refuse(quint8 errorCode);

    QByteArray data() const { return m_data; }
    bool isRefused() const { return m_errorCode != 0; }
    quint8 errorCode() const { return m_errorCode; }

private:
    QByteArray m_data;
    quint8 m_errorCode = 0;
};
