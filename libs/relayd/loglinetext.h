#pragma once

#include <QString>

namespace bus {

// How long the text of one command or object in the log may grow: a receipt sent to the
// print service is ten kilobytes, which nobody reads in a log.
constexpr int MaxLogLineText = 1000;

// text as one log line: line breaks and other control characters are written as escapes,
// and what goes beyond limit characters is cut off with a note of how much was left out.
QString logLineText(const QString &text, int limit = MaxLogLineText);

} // namespace bus
