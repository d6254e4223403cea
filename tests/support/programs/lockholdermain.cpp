// Takes a shared lock on a folder as another account could: "lockholder <folder> <kind>
// [<account>]" opens the folder, takes the rights of the account when one is named, locks
// the whole folder with a record lock ("record", as a service's presence does) or a lock
// of the open file ("ofd"), says "held" and keeps it until its input closes.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

bool becomes(const char *account)
{
    const struct passwd *entry = ::getpwnam(account);
    return entry && ::setgroups(0, nullptr) == 0 && ::setgid(entry->pw_gid) == 0
           && ::setuid(entry->pw_uid) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: lockholder <folder> record|ofd [<account>]\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || (argc == 4 && !becomes(argv[3]))) {
        std::perror("lockholder");
        return 1;
    }
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, std::strcmp(argv[2], "ofd") == 0 ? F_OFD_SETLK : F_SETLK, &lock) != 0) {
        std::perror("lockholder");
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char rest = 0;
    while (::read(STDIN_FILENO, &rest, 1) > 0) { }
    return 0;
}
