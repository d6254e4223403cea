/*
 * Tests taxpayer numbers by their weighted check digits, and builds register numbers as a padded
 * ordinal followed by a CRC. Verifying a register number means building it again through create
 * and comparing, so making and checking share one rule. The functions hold no state and refuse bad
 * input with false or an empty array.
 */
#include "taxpapers/regnumbervalidator.h"

#include <QVector>

namespace fiscal {

namespace {

bool allDigits(const QByteArray &text)
{
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return !text.isEmpty();
}

// Reads one digit per weight, so the text must be digits and at least as long as the weights. For
// 7707083893 the sum is 267, 267 % 11 is 3, and the last digit is 3; a remainder of 10 becomes 0.
int checkDigit(const QByteArray &digits, const QVector<int> &weights)
{
    int sum = 0;
    for (int i = 0; i < weights.size(); ++i)
        sum += (digits.at(i) - '0') * weights.at(i);
    return sum % 11 % 10;
}

quint16 crc16Ccitt(const QByteArray &data)
{
    quint16 crc = 0xFFFF;
    for (const char byte : data) {
        crc ^= quint16(quint8(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QByteArray padded(const QByteArray &digits, int width)
{
    return digits.rightJustified(width, '0');
}

} // namespace

bool RegNumberValidator::checkInn(const QByteArray &inn)
{
    if (!allDigits(inn))
        return false;
    if (inn.size() == 10)
        return checkDigit(inn, {2, 4, 10, 3, 5, 9, 4, 6, 8}) == inn.at(9) - '0';
    if (inn.size() == 12) {
        // The second set of weights is one longer because it also covers the first check digit.
        return checkDigit(inn, {7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) == inn.at(10) - '0'
               && checkDigit(inn, {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) == inn.at(11) - '0';
    }
    return false;
}

bool RegNumberValidator::check(const QByteArray &regNumber, qint64 serial, const QByteArray &inn)
{
    if (regNumber.size() != 16 || !allDigits(regNumber))
        return false;
    const QByteArray expected = create(regNumber.left(10), serial, inn);
    return !expected.isEmpty() && expected == regNumber;
}

QByteArray RegNumberValidator::create(const QByteArray &ordinal, qint64 serial,
                                      const QByteArray &inn)
{
    if (!allDigits(ordinal) || ordinal.size() > 10 || serial < 0 || !checkInn(inn))
        return QByteArray();
    const QByteArray ordinal10 = padded(ordinal, 10);
    // Fixed widths make 42 bytes; a qint64 has at most 19 digits, so no part is ever longer than
    // its field.
    const QByteArray source = ordinal10 + padded(inn, 12) + padded(QByteArray::number(serial), 20);
    return ordinal10 + padded(QByteArray::number(crc16Ccitt(source)), 6);
}

} // namespace fiscal
