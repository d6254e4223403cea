/*
 * Turns a flat map of "group/key" entries into the bytes of an INI file that QSettings can read
 * back. compose() first sorts the entries into one map per group, then appends each header and
 * each key=value line to a single buffer. Keys go through a percent escape; values go through
 * variantText(), which gives a variant its textual form, and then through a backslash escape that
 * also decides on quotes. The helpers hold no state between calls, so the order of the output is
 * the order of the maps.
 */
#include "qtkit/initext.h"

#include <QDataStream>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

namespace qtkit {

namespace {

const char HexDigits[] = "0123456789ABCDEF";

// Letters, digits, '_', '-' and '.' pass unchanged and the rest is escaped, so a key cannot hold a
// raw '=', ']' or line break that would end it early. For example, "a b" gives "a%20b" and U+0416
// gives "%U0416".
void appendEscapedKey(const QString &key, QByteArray &result)
{
    for (const QChar c : key) {
        uint ch = c.unicode();
        if (ch == '/') {
            result += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
                   || ch == '_' || ch == '-' || ch == '.') {
            result += char(ch);
        } else if (ch <= 0xFF) {
            result += '%';
            result += HexDigits[ch / 16];
            result += HexDigits[ch % 16];
        } else {
            result += "%U";
            // The digits come out lowest first, so each one goes in front of those before it. Four
            // rounds cover one 16-bit unit; a surrogate pair gives two such escapes.
            QByteArray code;
            for (int i = 0; i < 4; ++i) {
                code.prepend(HexDigits[ch % 16]);
                ch >>= 4;
            }
            result += code;
        }
    }
}

bool isHexDigit(uint ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

void appendEscapedString(const QString &text, QByteArray &result)
{
    // Bytes and serialised variants stay plain Latin-1 with escapes; all other text is UTF-8.
    const bool utf8 = !text.startsWith(QLatin1String("@ByteArray("))
                      && !text.startsWith(QLatin1String("@Variant("));
    // Quotes may enclose only what this call appends: result already holds the key and earlier
    // list items.
    const int start = result.size();
    bool needsQuotes = false;
    // After a numeric escape a following hex digit would read as part of it.
    bool escapeNextIfDigit = false;
    for (int i = 0; i < text.size(); ++i) {
        const uint ch = text.at(i).unicode();
        // A bare comma would split the value into a list on reading, and a bare ';' would start a
        // comment.
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // The flag stays set here, so a run of hex digits is escaped to its end: U+0001 followed
        // by "abg" gives \x1\x61\x62g.
        if (escapeNextIfDigit && isHexDigit(ch)) {
            result += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            result += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            result += "\\a";
            break;
        case '\b':
            result += "\\b";
            break;
        case '\f':
            result += "\\f";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\v':
            result += "\\v";
            break;
        case '"':
        case '\\':
            result += '\\';
            result += char(ch);
            break;
        default:
            // In 8-bit text everything from 0x7F up is escaped as well, so the byte 0xE9 in a
            // @ByteArray is written \xe9, while the same character in ordinary text goes out as
            // UTF-8.
            if (ch <= 0x1F || (ch >= 0x7F && !utf8)) {
                result += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (utf8) {
                // QSettings encodes each half of a surrogate pair on its own and so drops
                // the character; the pair is one character here and reads back as such.
                const int length = text.at(i).isHighSurrogate() && i + 1 < text.size()
                                                   && text.at(i + 1).isLowSurrogate()
                                           ? 2
                                           : 1;
                result += text.midRef(i, length).toUtf8();
                // The loop's own step passes the first unit, so only the second half of a pair is
                // added here.
                i += length - 1;
            } else {
                result += char(ch);
            }
        }
    }
    // Unquoted spaces at either end would be lost on reading. The size test comes first because an
    // empty value has no first or last byte to look at.
    if (needsQuotes
        || (start < result.size()
            && (result.at(start) == ' ' || result.at(result.size() - 1) == ' '))) {
        result.insert(start, '"');
        result += '"';
    }
}

QString variantText(const QVariant &value)
{
    switch (int(value.type())) {
    case QVariant::Invalid:
        return QStringLiteral("@Invalid()");
    case QVariant::ByteArray: {
        const QByteArray bytes = value.toByteArray();
        // The explicit size keeps null bytes within the array, and each byte becomes one Latin-1
        // character.
        return QLatin1String("@ByteArray(") + QLatin1String(bytes.constData(), bytes.size())
               + QLatin1Char(')');
    }
    case QVariant::String: {
        const QString text = value.toString();
        if (text.contains(QChar::Null))
            return QLatin1String("@String(") + text + QLatin1Char(')');
        // Doubling the '@' keeps text from being taken for a typed value: the string "@Size(1 2)"
        // is written "@@Size(1 2)".
        if (text.startsWith(QLatin1Char('@')))
            return QLatin1Char('@') + text;
        return text;
    }
    case QVariant::LongLong:
    case QVariant::ULongLong:
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::Bool:
    case QVariant::Double:
        return value.toString();
    case QVariant::Rect: {
        const QRect r = value.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height());
    }
    case QVariant::Size: {
        const QSize s = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QVariant::Point: {
        const QPoint p = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default: {
        const bool dateTime = value.type() == QVariant::DateTime;
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            // The stream version is fixed because the reader must decode the bytes with the same
            // one, whichever Qt release wrote them.
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            stream << value;
        }
        return QLatin1String(dateTime ? "@DateTime(" : "@Variant(")
               + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    }
}

void appendValue(const QVariant &value, QByteArray &result)
{
    // A list of one reads back as its one value, so it is written as that value.
    const bool list = value.type() == QVariant::StringList
                      || (value.type() == QVariant::List && value.toList().size() != 1);
    if (!list) {
        appendEscapedString(variantText(value), result);
        return;
    }
    const QVariantList items = value.toList();
    // With nothing after the '=' the entry would read back as an empty string, so an empty list is
    // written as the invalid value.
    if (items.isEmpty()) {
        result += "@Invalid()";
        return;
    }
    // Each item is escaped and quoted on its own, so the items a,b and c give "a,b", c and the
    // inner comma does not split the first.
    for (int i = 0; i < items.size(); ++i) {
        if (i != 0)
            result += ", ";
        appendEscapedString(variantText(items.at(i)), result);
    }
}

} // namespace

QByteArray IniText::compose(const QVariantMap &entries)
{
    QMap<QString, QVariantMap> groups;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        // Only the first slash divides: "a/b/c" is the key "b/c" of group "a", and its second
        // slash is later written as a backslash.
        const int slash = it.key().indexOf(QLatin1Char('/'));
        if (slash < 0)
            groups[QString()].insert(it.key(), it.value());
        else
            groups[it.key().left(slash)].insert(it.key().mid(slash + 1), it.value());
    }
    QByteArray text;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        QByteArray header;
        appendEscapedKey(group.key(), header);
        // Keys without a group were filed under the empty name. A real group called "general", in
        // any letter case, gets the '%' so that its keys do not merge with those.
        if (header.isEmpty())
            header = "General";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header = "%General";
        if (!text.isEmpty())
            text += '\n';
        text += '[' + header + "]\n";
        for (auto entry = group->cbegin(); entry != group->cend(); ++entry) {
            appendEscapedKey(entry.key(), text);
            text += '=';
            appendValue(entry.value(), text);
            text += '\n';
        }
    }
    return text;
}

} // namespace qtkit
