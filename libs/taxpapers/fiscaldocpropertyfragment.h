#pragma once

#include <QByteArray>
#include <QVariantMap>

namespace fiscal {

// One piece of a tag stream as a register command carries it: the stream (one tag block
// with its value) is cut into count pieces numbered from 0. Its parameter map holds
// "flags", "cnt" (count), "num" (number) and "data" (the bytes).
class FiscalDocPropertyFragment
{
public:
    FiscalDocPropertyFragment() = default;
    explicit FiscalDocPropertyFragment(const QVariantMap &map);
    FiscalDocPropertyFragment(quint8 count, quint8 number, const QByteArray &data);

    quint8 flags() const { return m_flags; }
    quint8 count() const { return m_count; }
    quint8 number() const { return m_number; }
    QByteArray data() const { return m_data; }

    // A fragment with at least one piece, a number below the count and some data.
    bool isValid() const;

    void setMap(const QVariantMap &map);
    QVariantMap toMap() const;

    bool operator==(const FiscalDocPropertyFragment &other) const;

private:
    quint8 m_flags = 0;
    quint8 m_count = 0;
    quint8 m_number = 0;
    QByteArray m_data;
    bool m_readable = true;
};

} // namespace fiscal
