/*
 * Builds a file's identity from one stat call and its path.
 */
#include "player/FileIdentity.h"

#include <filesystem>

#include <sys/stat.h>

std::optional<FileIdentity> FileIdentity::Of(const std::string& path)
{
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    std::error_code error;
    // Made absolute and tidied as text, without resolving links: "/films/./a.mkv" becomes
    // "/films/a.mkv", while a link and its target keep different paths.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return std::nullopt;
    constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
    return FileIdentity{absolute.lexically_normal().string(),
                        static_cast<std::uint64_t>(status.st_size),
                        static_cast<std::int64_t>(status.st_mtim.tv_sec) * kNanosecondsPerSecond +
                            status.st_mtim.tv_nsec};
}
