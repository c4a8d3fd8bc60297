#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <variant>

// Owns one open file descriptor and closes it once. Reads and writes go whole:
// a short count or an interrupted call is continued, never taken as the end.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

    // Everything from the current offset to the end of the file.
    std::variant<std::string, std::error_code> readAll() const;

    // All of data, or the reason it could not be written (ENOSPC when the
    // system accepted no byte without saying why).
    std::error_code writeAll(std::string_view data) const;

    // Closes now, so that a failing close (a delayed write error) is seen.
    std::error_code close();

private:
    int m_fd = -1;
};
