// A computer whose kernel has no IPv6 (built without it, or ipv6.disable=1 at boot), for
// the program it is preloaded into (LD_PRELOAD): every IPv6 socket is refused, as such a
// kernel refuses it. Whatever else the program does goes on as it would.
#include <cerrno>
#include <dlfcn.h>
#include <sys/socket.h>

extern "C" int socket(int domain, int type, int protocol)
{
    if (domain == AF_INET6) {
        errno = EAFNOSUPPORT;
        return -1;
    }
    using Socket = int (*)(int, int, int);
    static const auto next = reinterpret_cast<Socket>(::dlsym(RTLD_NEXT, "socket"));
    return next(domain, type, protocol);
}
