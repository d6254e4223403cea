#pragma once

#include <QByteArray>

// A fiscal tag with its value, and the block that carries it to the register: at top
// level 00 01 00, then tag and value length (both 16-bit little-endian) and the value.
// A tag nested in a composite tag has no prefix.
class FrTlv
{
public:
    FrTlv() = default;
    FrTlv(quint16 tag, const QByteArray &value)
        : m_tag(tag)
        , m_value(value)
    { }

    quint16 tag() const { return m_tag; }
    void setTag(quint16 tag) { m_tag = tag; }
    QByteArray value() const { return m_value; }
    void setValue(const QByteArray &value) { m_value = value; }

    // Empty when the value is longer than its 16-bit length can tell.
    static QByteArray build(quint16 tag, const QByteArray &value, bool nested);
    // Reads a block without prefix; the value stays empty when the length does not match.
    static FrTlv parse(const QByteArray &block);

private:
    quint16 m_tag = 0;
    QByteArray m_value;
};
