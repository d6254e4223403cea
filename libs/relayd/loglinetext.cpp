#include "relayd/loglinetext.h"

namespace bus {

namespace {

// A character as it stands in a log line.
void appendEscaped(QString &line, QChar c)
{
    switch (c.unicode()) {
    case '\n':
        line += QLatin1String("\\n");
        return;
    case '\r':
        line += QLatin1String("\\r");
        return;
    case '\t':
        line += QLatin1String("\\t");
        return;
    default:
        break;
    }
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
        line += c;
        return;
    }
    const QChar::Category category = c.category();
    if (category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph)
        line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    else
        line += c;
}

} // namespace

QString logLineText(const QString &text, int limit)
{
    // Only what the line shows is escaped; the rest is only counted, so that a receipt of
    // ten kilobytes costs little more than its first line.
    QString line;
    line.reserve(qMin(text.size(), limit) + 8);
    int total = 0;
    QString rest;
    for (const QChar c : text) {
        if (line.size() < limit) {
            const int before = line.size();
            appendEscaped(line, c);
            total += line.size() - before;
            continue;
        }
        rest.clear();
        appendEscaped(rest, c);
        total += rest.size();
    }
    if (total <= limit)
        return line;
    int kept = limit;
    // Never half a character outside the basic plane.
    if (kept > 0 && line.at(kept - 1).isHighSurrogate())
        --kept;
    return line.left(kept)
           + QStringLiteral(" ... (%1 of %2 characters left out)").arg(total - kept).arg(total);
}

} // namespace bus
