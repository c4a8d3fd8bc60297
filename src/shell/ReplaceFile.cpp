/*
 * Reads files whole, and replaces one by writing a hidden temporary beside it and renaming that
 * over the target. A replacement resolves links, creates the folder and picks the mode; then
 * write, fchmod, fsync, close and rename follow in this order, because the rename must publish
 * only complete data. A failure up to the rename throws through fail, and destructors then close
 * the descriptor and remove the temporary.
 */
#include "shell/ReplaceFile.h"

#include "rtl/Exception.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::string reason(int error)
{
    return std::system_category().message(error);
}

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error)
{
    throw Exception("Cannot " + what + " " + path.string() + " (" + reason(error) + ")");
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now, so that a delayed write error is seen.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    // -1 after a failed open or an early close; the destructor then does nothing, so a number is
    // not closed twice.
    int m_fd = -1;
};

// The file a path finally names: links followed, as far as they lead.
fs::path finalTarget(const fs::path& path)
{
    fs::path target = path;
    // The limit ends a circle of links with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        // A missing path is no link either, so a dangling link yields the place where the new file
        // will be made.
        if (!fs::is_symlink(target, error))
            return target;
        const fs::path next = fs::read_symlink(target, error);
        if (error)
            fail("follow the link", target, error.value());
        // A relative link counts from the folder that holds it: /a/b pointing to ../c gives
        // /a/../c.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    fail("follow the link", path, ELOOP);
}

void makeFolders(const fs::path& folder)
{
    fs::path partial;
    // For /a/b this tries /, /a and /a/b in turn; folders already there report EEXIST and keep
    // their mode.
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            fail("create the folder", partial, errno);
    }
}

void writeAll(int fd, std::string_view data, const fs::path& path)
{
    while (!data.empty()) {
        // A write may take only part: with 4 of 10 bytes taken, the last 6 go round again.
        const ssize_t count = ::write(fd, data.data(), data.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            fail("write", path, count < 0 ? errno : ENOSPC);
        data.remove_prefix(static_cast<std::size_t>(count));
    }
}

} // namespace

std::optional<std::string> ReadWholeFile(const fs::path& path)
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        fail("read", path, errno);
    }
    std::string text;
    char buffer[16384];
    while (true) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count == 0)
            return text;
        // An interrupted read leaves count at -1, passes both tests and is tried again.
        if (count < 0 && errno != EINTR)
            fail("read", path, errno);
        if (count > 0)
            text.append(buffer, static_cast<std::size_t>(count));
    }
}

void ReplaceFile(const fs::path& path, const std::string& text, fs::perms mode)
{
    const fs::path target = finalTarget(path);
    const fs::path folder = target.parent_path();
    makeFolders(folder);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        fail("replace", target, EISDIR);
    const mode_t wanted = exists ? (old.st_mode & 07777) : static_cast<mode_t>(mode);

    std::string hiddenName = ".";
    hiddenName += target.filename().string();
    hiddenName += ".tmp-XXXXXX";
    // mkostemp writes the name it chose into this string, which Cleanup then refers to.
    std::string temporary = (folder / hiddenName).string();
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        fail("write into the folder", folder, errno);
    struct Cleanup {
        const std::string& name;
        bool done = false;
        ~Cleanup()
        {
            if (!done)
                ::unlink(name.c_str());
        }
    } cleanup{temporary};
    writeAll(file.get(), text, target);
    if (::fchmod(file.get(), wanted) != 0 || ::fsync(file.get()) != 0)
        fail("write", target, errno);
    if (!file.close())
        fail("write", target, errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        fail("replace", target, errno);
    cleanup.done = true;
    // Syncing the folder makes the rename itself durable. A failure here is not reported, as the
    // new content is already in place.
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
}
