#pragma once

#include "slipprint/etextalignment.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVariantMap>

namespace frprint {

// A block of lines printed with one alignment. Each line has a font and a format byte per
// character and a line spacing; a block may instead carry a QR code.
class DocumentBlock
{
public:
    DocumentBlock() = default;

    // A block of that many empty lines, each fed with that line spacing.
    static DocumentBlock emptyBlock(int lines, ETextAlignment alignment, int lineSpacing);

    ETextAlignment alignment() const { return m_alignment; }
    void setAlignment(ETextAlignment alignment) { m_alignment = alignment; }
    QList<QByteArray> font() const { return m_font; }
    void setFont(const QList<QByteArray> &font) { m_font = font; }
    QList<QByteArray> format() const { return m_format; }
    void setFormat(const QList<QByteArray> &format) { m_format = format; }
    QList<int> lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(const QList<int> &lineSpacing) { m_lineSpacing = lineSpacing; }
    int spacesBefore() const { return m_spacesBefore; }
    void setSpacesBefore(int spaces) { m_spacesBefore = spaces; }
    QStringList text() const { return m_text; }
    void setText(const QStringList &text) { m_text = text; }
    QString qrCode() const { return m_qrCode; }
    void setQrCode(const QString &qrCode) { m_qrCode = qrCode; }

    // Characters of text the block prints.
    int symbolsCount() const;

    // Keys "alignment", "font" and "format" (lists of hexadecimal texts), "lineSpacing",
    // "spacesBefore", "text" and, when set, "qrCode".
    QVariantMap toMap() const;
    void setMap(const QVariantMap &map);

    bool operator==(const DocumentBlock &other) const;
    bool operator!=(const DocumentBlock &other) const { return !(*this == other); }

private:
    ETextAlignment m_alignment = TextAlignLeft;
    QList<QByteArray> m_font;
    QList<QByteArray> m_format;
    QList<int> m_lineSpacing;
    int m_spacesBefore = 0;
    QStringList m_text;
    QString m_qrCode;
};

} // namespace frprint
