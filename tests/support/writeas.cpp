/*
 * The fork confines the loss of root to the child, whose exit code carries the result back.
 */
#include "support/writeas.h"

#include "qtkit/durablefile.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

int writeAs(uid_t uid, gid_t gid, const QString &path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The uid goes last, since without root the groups could no longer be changed.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0
            || ::setresuid(uid, uid, uid) != 0)
            ::_exit(2);
        ::_exit(qtkit::DurableFile::write(path, "new") ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
