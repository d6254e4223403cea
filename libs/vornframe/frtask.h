#pragma once

#include "vornframe/frcmd.h"
#include "vornframe/frprotocol.h"

namespace core {

// One entry of the register's task buffer: the task id the client chose, the flags of its
// add request, its state and its command.
class FrTask
{
public:
    // One of FrTaskState's.
    using State = quint8;

    static constexpr quint8 NoId = 0xFF;
    static constexpr quint32 DefaultFlags = 0x03;

    FrTask() = default;
    FrTask(quint8 id, quint32 flags, const FrCmd &cmd);

    quint8 id() const { return m_id; }
    void setId(quint8 id) { m_id = id; }
    quint32 flags() const { return m_flags; }
    void setFlags(quint32 flags) { m_flags = flags; }
    bool flagBit0() const { return m_flags & 0x01; }
    bool flagBit1() const { return m_flags & 0x02; }
    bool flagBit2() const { return m_flags & 0x04; }
    State state() const { return m_state; }
    void setState(State state) { m_state = state; }
    FrCmd cmd() const { return m_cmd; }
    void setCmd(const FrCmd &cmd) { m_cmd = cmd; }

    // Only flag bits 0 to 2 exist, and task ids end where frame ids do (0xDF).
    bool isValid() const;

    bool operator==(const FrTask &other) const;
    bool operator!=(const FrTask &other) const { return !(*this == other); }

private:
    quint8 m_id = NoId;
    quint32 m_flags = DefaultFlags;
    State m_state = FrTaskState::Waiting;
    FrCmd m_cmd;
};

} // namespace core
