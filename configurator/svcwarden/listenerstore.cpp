#include "svcwarden/listenerstore.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace svcwarden {

namespace {

int intOption(int fd, int name)
{
    int value = 0;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, SOL_SOCKET, name, &value, &length) == 0 ? value : -1;
}

void closeAll(const std::vector<int> &descriptors)
{
    for (const int fd : descriptors)
        ::close(fd);
}

} // namespace

ListenerStore::ListenerStore(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{ }

ListenerStore::~ListenerStore()
{
    closeHandOver();
    started();
    closeAll(m_kept);
}

bool ListenerStore::open(QString *error)
{
    closeHandOver();
    started();
    // Sequenced packets: one message is one whole set, never a part of one.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        *error = qt_error_string(errno);
        return false;
    }
    m_wardenEnd = ends[0];
    m_programEnd = ends[1];
    m_notifier = new QSocketNotifier(m_wardenEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ListenerStore::receive);
    return true;
}

void ListenerStore::started()
{
    if (m_programEnd >= 0)
        ::close(m_programEnd);
    m_programEnd = -1;
}

void ListenerStore::ended()
{
    receive();
    closeHandOver();
}

void ListenerStore::closeHandOver()
{
    delete m_notifier;
    if (m_wardenEnd >= 0)
        ::close(m_wardenEnd);
    m_wardenEnd = -1;
}

void ListenerStore::receive()
{
    while (m_wardenEnd >= 0) {
        char payload = 0;
        iovec data = {&payload, sizeof payload};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * MAX_KEPT)];
        msghdr message = {};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // What does not fit is closed by the kernel, and the message says so.
        const ssize_t received = ::recvmsg(m_wardenEnd, &message, MSG_CMSG_CLOEXEC);
        if (received < 0 && errno == EINTR)
            continue;
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (received <= 0) {
            // The program's run is over; what it handed stays kept.
            closeHandOver();
            return;
        }
        std::vector<int> descriptors;
        for (cmsghdr *header = CMSG_FIRSTHDR(&message); header;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                continue;
            const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
                descriptors.push_back(fd);
            }
        }
        if (message.msg_flags & MSG_CTRUNC) {
            closeAll(descriptors);
            qWarning().noquote() << QStringLiteral("%1 handed more than %2 sockets to keep; none "
                                                   "of them is kept")
                                            .arg(m_name)
                                            .arg(MAX_KEPT);
            continue;
        }
        bool listening = true;
        for (const int fd : descriptors) {
            listening = listening && intOption(fd, SO_TYPE) == SOCK_STREAM
                        && intOption(fd, SO_ACCEPTCONN) == 1;
        }
        if (!listening) {
            closeAll(descriptors);
            qWarning().noquote() << QStringLiteral("%1 handed something else than listening "
                                                   "stream sockets to keep; none of them is kept")
                                            .arg(m_name);
            continue;
        }
        replace(std::move(descriptors));
    }
}

void ListenerStore::replace(std::vector<int> descriptors)
{
    closeAll(m_kept);
    // A program hands the same set at each start: said when it changes.
    if (descriptors.size() != m_kept.size())
        qInfo().noquote() << QStringLiteral("%1 handed %2 listening sockets, which are kept "
                                            "while it runs and passed to its next start")
                                     .arg(m_name)
                                     .arg(descriptors.size());
    m_kept = std::move(descriptors);
}

} // namespace svcwarden
