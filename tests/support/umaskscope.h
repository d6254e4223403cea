#pragma once

#include <sys/stat.h>

// Runs the test process, and the programs it starts, under the given umask until the
// scope ends, whatever the umask the test runner has.
class UmaskScope
{
public:
    explicit UmaskScope(mode_t mask)
        : m_before(::umask(mask))
    { }
    ~UmaskScope() { ::umask(m_before); }

    UmaskScope(const UmaskScope &) = delete;
    UmaskScope &operator=(const UmaskScope &) = delete;

private:
    mode_t m_before;
};
