/*
 * Passes a set of listening sockets between processes as one message whose ancillary data carries
 * the descriptors. send() builds the message; receive() unpacks it and either yields the whole set
 * or closes all of it, with isListening() as the test for each descriptor. Neither direction
 * waits, and nothing is kept between calls.
 */
#include "qtkit/listenerhandover.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace qtkit {

namespace {

// A failed call gives -1, which matches neither value that isListening() compares with, so a
// descriptor that is no socket is refused.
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

bool ListenerHandOver::send(int channel, const std::vector<int> &descriptors)
{
    // A message of one byte, so that an empty set is a message too.
    char payload = 'L';
    iovec data = {&payload, sizeof payload};
    msghdr message = {};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    // CMSG_SPACE includes the padding and sizes the buffer; CMSG_LEN leaves it out and goes into
    // the header.
    std::vector<char> control(CMSG_SPACE(sizeof(int) * descriptors.size()));
    if (!descriptors.empty()) {
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        cmsghdr *header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
        std::memcpy(CMSG_DATA(header), descriptors.data(), sizeof(int) * descriptors.size());
    }
    // MSG_NOSIGNAL turns a closed far end into an error instead of a SIGPIPE that could end the
    // program.
    return ::sendmsg(channel, &message, MSG_DONTWAIT | MSG_NOSIGNAL) == sizeof payload;
}

ListenerHandOver::Received ListenerHandOver::receive(int channel, std::vector<int> *descriptors)
{
    descriptors->clear();
    char payload = 0;
    iovec data = {&payload, sizeof payload};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * MaxSockets)];
    msghdr message = {};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received;
    do {
        // What does not fit is closed by the kernel, and the message says so.
        received = ::recvmsg(channel, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    } while (received < 0 && errno == EINTR);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return Received::Nothing;
    // Zero bytes mean that the far end is closed; errors other than an empty queue count as the
    // same.
    if (received <= 0)
        return Received::Closed;
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // What remains after the header is descriptors: 12 bytes of 4-byte integers make 3.
        const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            descriptors->push_back(fd);
        }
    }
    // Judged only after all descriptors are collected: even those of a refused set are open in
    // this process and would leak.
    Received verdict = Received::Set;
    if (message.msg_flags & MSG_CTRUNC) {
        verdict = Received::TooMany;
    } else {
        for (const int fd : *descriptors) {
            if (!isListening(fd))
                verdict = Received::NotListening;
        }
    }
    if (verdict != Received::Set) {
        closeAll(*descriptors);
        descriptors->clear();
    }
    return verdict;
}

bool ListenerHandOver::isListening(int fd)
{
    return intOption(fd, SO_TYPE) == SOCK_STREAM && intOption(fd, SO_ACCEPTCONN) == 1;
}

} // namespace qtkit
