/*
 * Turns a block of print lines into a map and back. Text, font, format and line spacing are
 * parallel lists in which one index stands for one line; their lengths are not compared here, so
 * whoever fills them must keep them in step. Font and format bytes travel as hexadecimal text, and
 * setMap() replaces every field of the block.
 */
#include "slipprint/documentblock.h"

#include "taxpapers/mapreader.h"

#include <QDebug>

namespace frprint {

namespace {

const QString AlignmentKey = QStringLiteral("alignment");
const QString FontKey = QStringLiteral("font");
const QString FormatKey = QStringLiteral("format");
const QString LineSpacingKey = QStringLiteral("lineSpacing");
const QString SpacesBeforeKey = QStringLiteral("spacesBefore");
const QString TextKey = QStringLiteral("text");
const QString QrCodeKey = QStringLiteral("qrCode");

QVariantList hexList(const QList<QByteArray> &list)
{
    QVariantList result;
    for (const QByteArray &bytes : list)
        result << QString::fromLatin1(bytes.toHex());
    return result;
}

// Only ever clears *ok, so the caller sets it to true first and can share one flag between several
// lists.
QList<QByteArray> bytesList(const QVariantList &list, bool *ok)
{
    QList<QByteArray> result;
    for (const QVariant &item : list) {
        const QByteArray hex = item.toString().toLatin1();
        const QByteArray bytes = QByteArray::fromHex(hex);
        // fromHex() skips characters that are not hexadecimal, so the bytes are encoded again and
        // compared: "1G2" becomes "12" and fails, "abc" becomes "0abc" and fails, while "4F"
        // passes in lower case.
        if (item.type() != QVariant::String || bytes.toHex() != hex.toLower())
            *ok = false;
        // An unreadable item is added too, so that later lines keep their index.
        result << bytes;
    }
    return result;
}

} // namespace

DocumentBlock DocumentBlock::emptyBlock(int lines, ETextAlignment alignment, int lineSpacing)
{
    DocumentBlock block;
    block.m_alignment = alignment;
    // Three lines give four lists of three items each; zero or fewer give a block without lines.
    for (int i = 0; i < lines; ++i) {
        block.m_text << QString();
        block.m_font << QByteArray();
        block.m_format << QByteArray();
        block.m_lineSpacing << lineSpacing;
    }
    return block;
}

int DocumentBlock::symbolsCount() const
{
    int count = 0;
    // Counts UTF-16 units of the text alone: lines "AB" and "C" give 3, and a QR code adds
    // nothing.
    for (const QString &line : m_text)
        count += line.size();
    return count;
}

QVariantMap DocumentBlock::toMap() const
{
    QVariantList spacing;
    for (int value : m_lineSpacing)
        spacing << value;
    QVariantMap map = {{AlignmentKey, uint(m_alignment)}, {FontKey, hexList(m_font)},
                       {FormatKey, hexList(m_format)},    {LineSpacingKey, spacing},
                       {SpacesBeforeKey, m_spacesBefore}, {TextKey, m_text}};
    // The key is left out when there is no code, which setMap() allows by reading it as optional.
    if (!m_qrCode.isEmpty())
        map.insert(QrCodeKey, m_qrCode);
    return map;
}

void DocumentBlock::setMap(const QVariantMap &map)
{
    fiscal::MapReader reader(map, "print block");
    // The last alignment serves as the upper bound, so a value added after it in the enum needs a
    // change here.
    const quint64 alignment = reader.number(AlignmentKey, TextAlignRight);
    m_alignment = ETextAlignment(alignment);
    bool bytesOk = true;
    m_font = bytesList(reader.list(FontKey), &bytesOk);
    m_format = bytesList(reader.list(FormatKey), &bytesOk);
    m_lineSpacing.clear();
    for (const QVariant &value : reader.list(LineSpacingKey))
        m_lineSpacing << value.toInt();
    m_spacesBefore = int(reader.number(SpacesBeforeKey, 0xFFFF));
    m_text.clear();
    for (const QVariant &line : reader.list(TextKey))
        m_text << line.toString();
    m_qrCode = reader.text(QrCodeKey, fiscal::MapReader::Optional);
    reader.report();
    if (!bytesOk)
        qWarning() << "print block with unreadable font or format bytes";
}

bool DocumentBlock::operator==(const DocumentBlock &other) const
{
    return m_alignment == other.m_alignment && m_font == other.m_font && m_format == other.m_format
           && m_lineSpacing == other.m_lineSpacing && m_spacesBefore == other.m_spacesBefore
           && m_text == other.m_text && m_qrCode == other.m_qrCode;
}

} // namespace frprint
