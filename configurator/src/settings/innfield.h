#pragma once

#include <QString>

// An INN as the fiscal tags take it: exactly 12 characters, padded on the right with
// blanks or cut.
inline QString innField(const QString &inn)
{
    return inn.leftJustified(12, QLatin1Char(' '), true);
}
