/*
 * Builds and compares the entries of the task buffer, and checks an entry's flags and id against
 * fixed limits.
 */
#include "vornframe/frtask.h"

namespace core {

namespace {
constexpr quint32 KnownFlags = 0x07;
constexpr quint8 LastTaskId = 0xDF;
} // namespace

FrTask::FrTask(quint8 id, quint32 flags, const FrCmd &cmd)
    : m_id(id)
    , m_flags(flags)
    , m_cmd(cmd)
{ }

bool FrTask::isValid() const
{
    // A default-constructed task fails here, because NoId lies above 0xDF.
    return (m_flags & ~KnownFlags) == 0 && m_id <= LastTaskId;
}

bool FrTask::operator==(const FrTask &other) const
{
    return m_id == other.m_id && m_flags == other.m_flags && m_state == other.m_state
           && m_cmd == other.m_cmd;
}

} // namespace core
