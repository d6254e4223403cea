#pragma once

#include <QString>

// Names of the register's modes (0 select to 7 additional); empty for other values.
QString frModeName(quint8 mode);
// Name of a whole mode byte (mode in the low four bits, sub-mode in the high four);
// empty for pairs the register does not have.
QString frSubModeName(quint8 modeByte);
