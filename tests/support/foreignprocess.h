#pragma once

#include <functional>

#include <sys/types.h>

// Work done by a child process with the rights of another account (its user and group, no
// other groups), as another user of the computer would do it, until this tells it to
// finish. The child is a fork of a test that may run threads: the work calls only
// async-signal-safe functions and allocates nothing. It keeps none of the test's
// descriptors, so that several of them may run side by side. Taking another account's rights needs
// root.
//
//     ForeignProcess prober("nobody", [port](int hold, int told) { ... });
//     ... prober.finish(); prober.read(&outcome, sizeof outcome);
class ForeignProcess
{
public:
    // hold reaches its end once the child is to finish; told carries what the child tells.
    using Work = std::function<void(int hold, int told)>;

    // account: a login, or null for this process's own rights.
    ForeignProcess(const char *account, const Work &work);
    ~ForeignProcess();
    ForeignProcess(const ForeignProcess &) = delete;
    ForeignProcess &operator=(const ForeignProcess &) = delete;

    // False when there is no such account or no child could be started.
    bool isStarted() const { return m_child > 0; }
    // Reads exactly size bytes of what the child tells; false when it ended first.
    bool read(void *data, size_t size);
    // Tells the child to finish, without waiting for it.
    void finish();
    // Tells the child to finish and waits until it has ended.
    void stop();

private:
    pid_t m_child = -1;
    int m_hold = -1;
    int m_told = -1;
};
