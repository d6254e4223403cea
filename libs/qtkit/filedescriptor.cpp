/*
 * Closes the descriptor it owns on destruction, skipping negative values.
 */
#include "qtkit/filedescriptor.h"

#include <unistd.h>

namespace qtkit {

FileDescriptor::FileDescriptor(int fd)
    : m_fd(fd)
{ }

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace qtkit
