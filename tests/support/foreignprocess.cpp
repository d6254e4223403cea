/*
 * Forks a child and talks to it over two pipes: closing hold tells it to finish, and told brings
 * its bytes back. The account is looked up before the fork, because getpwnam is not
 * async-signal-safe. Results that the child sends at its end are fetched by calling finish before
 * read.
 */
#include "support/foreignprocess.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every descriptor of the child but its own two ends and 0 to 2: the ends of another foreign
// process's pipes would keep that one from ever learning that it is to finish.
// Async-signal-safe.
void closeAllBut(int one, int other) noexcept
{
    // With ends 5 and 8 this closes 3 to 4, 6 to 7, and everything from 9 up.
    const int low = one < other ? one : other;
    const int high = one < other ? other : one;
    if (low > 3)
        ::close_range(3, unsigned(low - 1), 0);
    if (high > low + 1)
        ::close_range(unsigned(low + 1), unsigned(high - 1), 0);
    ::close_range(unsigned(high + 1), ~0U, 0);
}

} // namespace

ForeignProcess::ForeignProcess(const char *account, const Work &work)
{
    const passwd *user = account ? ::getpwnam(account) : nullptr;
    if (account && !user)
        return;
    const uid_t uid = user ? user->pw_uid : ::geteuid();
    const gid_t gid = user ? user->pw_gid : ::getegid();
    int hold[2];
    int told[2];
    if (::pipe2(hold, O_CLOEXEC) != 0)
        return;
    if (::pipe2(told, O_CLOEXEC) != 0) {
        ::close(hold[0]);
        ::close(hold[1]);
        return;
    }
    m_child = ::fork();
    if (m_child == 0) {
        closeAllBut(hold[0], told[1]);
        // The user comes last: once root is given up, changing the groups would be refused.
        if (user
            && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0
                || ::setresuid(uid, uid, uid) != 0))
            ::_exit(2);
        work(hold[0], told[1]);
        ::_exit(0);
    }
    ::close(hold[0]);
    ::close(told[1]);
    // The child's ends are closed here by now. Were told[1] still open, read would never see the
    // pipe end after the child has exited.
    m_hold = hold[1];
    m_told = told[0];
}

ForeignProcess::~ForeignProcess()
{
    stop();
    if (m_told >= 0)
        ::close(m_told);
}

bool ForeignProcess::read(void *data, size_t size)
{
    auto *bytes = static_cast<char *>(data);
    size_t got = 0;
    while (m_told >= 0 && got < size) {
        // A pipe may hand over a value in parts, so this goes on until size bytes are there.
        const ssize_t part = ::read(m_told, bytes + got, size - got);
        if (part <= 0)
            return false;
        got += size_t(part);
    }
    return got == size;
}

void ForeignProcess::finish()
{
    if (m_hold >= 0)
        ::close(m_hold);
    m_hold = -1;
}

void ForeignProcess::stop()
{
    finish();
    if (m_child > 0)
        ::waitpid(m_child, nullptr, 0);
    // A second stop, such as the destructor's, then waits for nothing. m_told stays open, so what
    // the child left in the pipe can still be read.
    m_child = -1;
}
