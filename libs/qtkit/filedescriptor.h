#pragma once

namespace qtkit {

// An open file descriptor, closed when it goes: a file checked through its descriptor
// stays the file acted on, whatever is renamed meanwhile.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    { }
    ~FileDescriptor();
    FileDescriptor(FileDescriptor &&other) noexcept;
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Hands the descriptor over to the caller, who closes it.
    int release();

private:
    int m_fd;
};

} // namespace qtkit
