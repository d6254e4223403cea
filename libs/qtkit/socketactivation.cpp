/*
 * Turns the environment variables and the descriptors they announce into a Passed value. adopt
 * first matches the process id, then reads the count, the names and the hand-over socket, and
 * clears the variables whether or not the id matched, so a second call finds nothing.
 */
#include "qtkit/socketactivation.h"

#include <QByteArray>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qtkit {

namespace {

bool closeOnExec(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    return flags >= 0 && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

int socketType(int fd)
{
    int type = 0;
    socklen_t length = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 ? type : -1;
}

} // namespace

SocketActivation::Passed SocketActivation::adopt()
{
    Passed passed;
    bool pidOk = false;
    const qint64 pid = qEnvironmentVariable(PidVariable).toLongLong(&pidOk);
    if (pidOk && pid == qint64(::getpid())) {
        bool countOk = false;
        int count = qEnvironmentVariableIntValue(CountVariable, &countOk);
        // No process has more descriptors than it may open.
        countOk = countOk && count > 0 && count < ::sysconf(_SC_OPEN_MAX);
        count = countOk ? count : 0;
        QStringList names = qEnvironmentVariable(NamesVariable).split(QLatin1Char(':'));
        // With a count of 3 and the names a:b, nothing tells which descriptor lacks a name, so all
        // three become UnknownName.
        if (names.size() != count)
            names = QStringList();
        for (int i = 0; i < count; ++i) {
            const int fd = FirstDescriptor + i;
            // A number that is not an open descriptor fails here and is skipped together with its
            // name, which keeps both lists the same length.
            if (!closeOnExec(fd))
                continue;
            passed.descriptors.push_back(fd);
            // An empty name, or none (no LISTEN_FDNAMES is one empty name), is no name.
            const QString name = names.value(i);
            passed.names << (name.isEmpty() ? QString::fromLatin1(UnknownName) : name);
        }
        bool handOverOk = false;
        const int handOver = qEnvironmentVariableIntValue(HandOverVariable, &handOverOk);
        // With a count of 2, descriptors 3 and 4 are already taken, so the hand-over socket must
        // be 5 or higher. closeOnExec comes last, so a descriptor of another type keeps its flags.
        if (handOverOk && handOver >= FirstDescriptor + count
            && socketType(handOver) == SOCK_SEQPACKET && closeOnExec(handOver))
            passed.handOver = handOver;
    }
    for (const char *name : {CountVariable, PidVariable, NamesVariable, HandOverVariable})
        qunsetenv(name);
    return passed;
}

QStringList SocketActivation::variables()
{
    QStringList names;
    for (const char *name : {CountVariable, PidVariable, NamesVariable, HandOverVariable})
        names << QString::fromLatin1(name);
    return names;
}

} // namespace qtkit
