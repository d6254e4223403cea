#include "relayd/loglinetext.h"

namespace bus {

namespace {

bool needsUnicodeEscape(QChar c)
{
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
        return false;
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line
           || category == QChar::Separator_Paragraph;
}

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
    if (needsUnicodeEscape(c))
        line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    else
        line += c;
}

// How many characters appendEscaped makes of it.
int escapedWidth(QChar c)
{
    switch (c.unicode()) {
    case '\n':
    case '\r':
    case '\t':
        return 2;
    default:
        return needsUnicodeEscape(c) ? 6 : 1;
    }
}

} // namespace

QString logLineText(const QString &text, int limit)
{
    // Only what the line shows is escaped; the rest is only counted, so that a receipt of
    // ten kilobytes costs little more than its first line.
    QString line;
    line.reserve(qMin(text.size(), limit) + 8);
    int total = 0;
    for (const QChar c : text) {
        if (line.size() < limit) {
            const int before = line.size();
            appendEscaped(line, c);
            total += line.size() - before;
        } else {
            total += escapedWidth(c);
        }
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
