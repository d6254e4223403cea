#pragma once

namespace qtkit {

// An open file descriptor, closed when it goes: for files that are checked and used
// through what was opened, so that what was checked is what is used.
class FileDescriptor
{
public:
    // Takes over fd; a negative one (a failed open) is kept as it is and closes nothing.
    explicit FileDescriptor(int fd);
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace qtkit
