#pragma once

#include <QMetaType>

// A queued command as some operations return it: low byte the task id, high byte the
// command code.
class CommandSendInfo
{
public:
    CommandSendInfo() = default;
    CommandSendInfo(quint8 tid, quint8 code)
        : m_value(quint16(code << 8 | tid))
    { }

    quint8 tid() const { return quint8(m_value & 0xFF); }
    quint8 code() const { return quint8(m_value >> 8); }
    quint16 value() const { return m_value; }

private:
    quint16 m_value = 0;
};

Q_DECLARE_METATYPE(CommandSendInfo)
