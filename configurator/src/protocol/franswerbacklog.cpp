#include "protocol/franswerbacklog.h"

bool FrAnswerBacklog::admit(int size)
{
    // Only the link's thread admits: no other thread can raise the counts in between.
    if (m_frames.load() >= MaxFrames || m_bytes.load() + size > MaxBytes)
        return false;
    ++m_frames;
    m_bytes += size;
    return true;
}

void FrAnswerBacklog::release(int size)
{
    --m_frames;
    m_bytes -= size;
}
