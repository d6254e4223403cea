/*
 * Writes a variant map as compact JSON straight into one byte array. JsonText::compact() sets a
 * Writer on a local buffer and starts it at the top map; value() picks the form by the variant's
 * type and calls map(), hash() or list() for nested data, so the recursion follows the nesting.
 * Maps and hashes both send their entries through member(), where a masked key loses its value.
 * Types without a branch of their own take a detour through Qt's JSON classes.
 */
#include "qtkit/jsontext.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace qtkit {

namespace {

// Doubles up to this are written as whole numbers when they are whole, as Qt does.
constexpr double WholeNumberLimit = 18446744073709551616.0;
// Integers below this are exact as doubles: their digits are their text.
constexpr qint64 ExactInteger = qint64(1) << 53;

// Appends to a buffer it holds by reference, which must outlive it. A value is written without
// separators; the commas come from the map or list around it.
class Writer
{
public:
    Writer(QByteArray &out, JsonText::Masked masked)
        : m_out(out)
        , m_masked(masked)
    { }

    // A QVariantMap iterates in key order, so the members come out sorted without further work.
    void map(const QVariantMap &map)
    {
        m_out += '{';
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            member(it == map.cbegin(), it.key(), it.value());
        m_out += '}';
    }

    void value(const QVariant &value)
    {
        switch (value.userType()) {
        case QMetaType::UnknownType:
            m_out += "null";
            break;
        case QMetaType::Bool:
            m_out += value.toBool() ? "true" : "false";
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            integer(value.toLongLong());
            break;
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            // The comparison is made unsigned, before the cast: a value beyond the qint64 range
            // would turn negative and pass for a small integer.
            if (value.toULongLong() < quint64(ExactInteger))
                integer(qint64(value.toULongLong()));
            else
                number(value.toDouble());
            break;
        case QMetaType::Float:
        case QMetaType::Double:
            number(value.toDouble());
            break;
        case QMetaType::QString:
            string(value.toString());
            break;
        case QMetaType::QVariantMap:
            map(value.toMap());
            break;
        case QMetaType::QVariantHash:
            hash(value.toHash());
            break;
        case QMetaType::QVariantList:
            list(value.toList());
            break;
        case QMetaType::QStringList:
            strings(value.toStringList());
            break;
        default:
            other(value);
        }
    }

private:
    void member(bool first, const QString &key, const QVariant &item)
    {
        if (!first)
            m_out += ',';
        string(key);
        m_out += ':';
        // The mask sees only the key, and a hit replaces the whole value, even a nested map, which
        // is then not visited. The key itself is still written.
        if (m_masked && m_masked(key))
            m_out += "\"***\"";
        else
            value(item);
    }

    void hash(const QVariantHash &hash)
    {
        // A hash has no dependable order; sorting its keys gives the order that a map with the
        // same entries would have.
        QStringList keys = hash.keys();
        std::sort(keys.begin(), keys.end());
        m_out += '{';
        for (int i = 0; i < keys.size(); ++i)
            member(i == 0, keys.at(i), hash.value(keys.at(i)));
        m_out += '}';
    }

    void list(const QVariantList &list)
    {
        m_out += '[';
        for (int i = 0; i < list.size(); ++i) {
            if (i > 0)
                m_out += ',';
            value(list.at(i));
        }
        m_out += ']';
    }

    void strings(const QStringList &list)
    {
        m_out += '[';
        for (int i = 0; i < list.size(); ++i) {
            if (i > 0)
                m_out += ',';
            string(list.at(i));
        }
        m_out += ']';
    }

    void integer(qint64 value)
    {
        // From 2^53 on, in either direction, an integer is written as the nearest double:
        // 9007199254740993 becomes 9007199254740992.
        if (value > -ExactInteger && value < ExactInteger)
            m_out += QByteArray::number(value);
        else
            number(double(value));
    }

    void number(double value)
    {
        // JSON has no form for infinity or NaN.
        if (!std::isfinite(value)) {
            m_out += "null";
            return;
        }
        // Whole numbers up to the limit are written without an exponent, so 1e15 gives
        // 1000000000000000. The rest gets the shortest digits that read back as the same double:
        // 0.5 stays 0.5, and 1e20, above the limit, gives 1e+20.
        const bool whole = std::trunc(value) == value && std::abs(value) <= WholeNumberLimit;
        m_out += QByteArray::number(value, whole ? 'f' : 'g', QLocale::FloatingPointShortest);
    }

    void string(const QString &text)
    {
        static const char hex[] = "0123456789abcdef";
        // Written through a pointer into room for the longest outcome: six bytes a unit.
        const int start = m_out.size();
        m_out.resize(start + 2 + 6 * text.size());
        // Taken after the resize, which may move the buffer. Until the final resize nothing else
        // may append to m_out, or the cursor would point into old memory.
        char *cursor = m_out.data() + start;
        *cursor++ = '"';
        const ushort *unit = text.utf16();
        const ushort *const end = unit + text.size();
        while (unit != end) {
            const ushort u = *unit++;
            if (u < 0x80) {
                if (u >= 0x20 && u != '"' && u != '\\') {
                    *cursor++ = char(u);
                    continue;
                }
                *cursor++ = '\\';
                switch (u) {
                case '"':
                    *cursor++ = '"';
                    break;
                case '\\':
                    *cursor++ = '\\';
                    break;
                case '\b':
                    *cursor++ = 'b';
                    break;
                case '\f':
                    *cursor++ = 'f';
                    break;
                case '\n':
                    *cursor++ = 'n';
                    break;
                case '\r':
                    *cursor++ = 'r';
                    break;
                case '\t':
                    *cursor++ = 't';
                    break;
                default:
                    *cursor++ = 'u';
                    *cursor++ = '0';
                    *cursor++ = '0';
                    *cursor++ = hex[u >> 4];
                    *cursor++ = hex[u & 0xF];
                }
            } else if (u < 0x800) {
                *cursor++ = char(0xC0 | (u >> 6));
                *cursor++ = char(0x80 | (u & 0x3F));
            } else if (!QChar::isSurrogate(u)) {
                *cursor++ = char(0xE0 | (u >> 12));
                *cursor++ = char(0x80 | ((u >> 6) & 0x3F));
                *cursor++ = char(0x80 | (u & 0x3F));
            } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
                // The second half is consumed here, so the loop goes on after the pair. D83D DE00
                // makes U+1F600, written as F0 9F 98 80.
                const uint code = QChar::surrogateToUcs4(u, *unit++);
                *cursor++ = char(0xF0 | (code >> 18));
                *cursor++ = char(0x80 | ((code >> 12) & 0x3F));
                *cursor++ = char(0x80 | ((code >> 6) & 0x3F));
                *cursor++ = char(0x80 | (code & 0x3F));
            } else {
                // Half a pair is no character: it goes as its escape.
                *cursor++ = '\\';
                *cursor++ = 'u';
                *cursor++ = hex[u >> 12];
                *cursor++ = hex[(u >> 8) & 0xF];
                *cursor++ = hex[(u >> 4) & 0xF];
                *cursor++ = hex[u & 0xF];
            }
        }
        *cursor++ = '"';
        // Cuts off the unused room, so that the next append follows the closing quote directly.
        m_out.resize(int(cursor - m_out.constData()));
    }

    // The rare types (bytes, dates, small integers, ...) as Qt converts them in a map.
    void other(const QVariant &value)
    {
        // Qt writes the value as the only member of an object, under an empty key. Dropping the
        // four characters in front and the closing brace leaves the bare value: {"":"x"} has 8
        // characters, of which the 3 from position 4 are kept.
        static const int Prefix = int(qstrlen("{\"\":"));
        const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap({{QString(), value}}))
                                        .toJson(QJsonDocument::Compact);
        m_out += json.mid(Prefix, json.size() - Prefix - 1);
    }

    QByteArray &m_out;
    JsonText::Masked m_masked;
};

} // namespace

QByteArray JsonText::compact(const QVariantMap &map, Masked masked)
{
    QByteArray out;
    // Room taken ahead spares short texts repeated reallocation; longer ones make the array grow
    // as usual.
    out.reserve(1024);
    Writer(out, masked).map(map);
    return out;
}

} // namespace qtkit
