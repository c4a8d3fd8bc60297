/*
 * Wraps the POSIX read, write and close calls around one owned descriptor and reports failures as
 * error codes taken from errno. A value of -1 marks an object that owns nothing, which both moving
 * and close() leave behind so that the destructor does not close the number again.
 */
#include "rtl/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace {

std::error_code lastError()
{
    // Call this straight after the failed call, before another one can overwrite errno.
    return {errno, std::system_category()};
}

} // namespace

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

std::variant<std::string, std::error_code> FileDescriptor::readAll() const
{
    std::string text;
    char buffer[16384];
    while (true) {
        const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
        if (count == 0)
            return text;
        // An interrupted read has a count of -1, so it passes both checks and the loop tries
        // again.
        if (count < 0 && errno != EINTR)
            return lastError();
        if (count > 0)
            text.append(buffer, static_cast<std::size_t>(count));
    }
}

std::error_code FileDescriptor::writeAll(std::string_view data) const
{
    while (!data.empty()) {
        const ssize_t count = ::write(m_fd, data.data(), data.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return lastError();
        if (count == 0)
            return {ENOSPC, std::system_category()};
        data.remove_prefix(static_cast<std::size_t>(count));
    }
    return {};
}

std::error_code FileDescriptor::close()
{
    // The member is cleared before the result is known, so a failed close is not repeated by the
    // destructor, when the number may already belong to another file.
    if (::close(std::exchange(m_fd, -1)) != 0)
        return lastError();
    return {};
}
