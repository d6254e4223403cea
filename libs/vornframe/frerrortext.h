#pragma once

#include <QString>

// The register's text for a result code (0 is success). Codes without a text of their
// own read "Код ошибки: " and the code in lower-case hexadecimal. Fixed Russian texts,
// never translated. Result codes are one byte; the wider argument lets bus answers pass
// them as they carry them.
QString frErrorText(quint16 code);
