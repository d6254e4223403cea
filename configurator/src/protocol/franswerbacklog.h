#pragma once

#include <QtGlobal>

#include <atomic>

// The register's frames that a link has handed to the controller's thread and that the
// controller has not taken yet. A register that sends faster than the window's thread
// can take its frames would otherwise fill the memory and hold up the window; beyond
// the bound the link is dropped instead. Shared by the link's thread, which admits, and
// the controller's, which releases.
class FrAnswerBacklog
{
public:
    static constexpr int MaxFrames = 500;
    static constexpr qint64 MaxBytes = 4 * 1024 * 1024;

    // Counts a frame in; false, counting nothing, when it would go beyond the bound.
    bool admit(int size);
    void release(int size);

private:
    std::atomic<int> m_frames {0};
    std::atomic<qint64> m_bytes {0};
};
