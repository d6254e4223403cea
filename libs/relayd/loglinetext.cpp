#include "relayd/loglinetext.h"

namespace bus {

namespace {

QString escaped(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\n':
            line += QLatin1String("\\n");
            break;
        case '\r':
            line += QLatin1String("\\r");
            break;
        case '\t':
            line += QLatin1String("\\t");
            break;
        default:
            if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
                || c.category() == QChar::Separator_Paragraph)
                line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                line += c;
        }
    }
    return line;
}

} // namespace

QString logLineText(const QString &text, int limit)
{
    const QString line = escaped(text);
    if (line.size() <= limit)
        return line;
    int kept = limit;
    // Never half a character outside the basic plane.
    if (kept > 0 && line.at(kept - 1).isHighSurrogate())
        --kept;
    return line.left(kept)
           + QStringLiteral(" ... (%1 of %2 characters left out)")
                     .arg(line.size() - kept)
                     .arg(line.size());
}

} // namespace bus
