/*
 * Replaces a file by writing a temporary beside its final target and renaming it into place.
 * replace() first resolves links through target(), since the temporary must sit in the real file's
 * folder for the rename to stay within one file system. It then writes, sets the mode, syncs and
 * closes, and only after that renames; a failure before the rename succeeds makes the
 * TemporaryFile guard delete the temporary. removeTemporaries() finds leftovers by the same prefix
 * that replace() builds, so the two must keep sharing temporaryPrefix().
 */
#include "rtl/AtomicFile.h"

#include "rtl/FileDescriptor.h"
#include "rtl/Folders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkHops = 40; // as the kernel's own limit before ELOOP

// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string name) : m_name(std::move(name)) {}
    ~TemporaryFile()
    {
        if (!m_kept)
            ::unlink(m_name.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& name() const { return m_name; }
    void keep() { m_kept = true; }

private:
    std::string m_name;
    bool m_kept = false;
};

} // namespace

AtomicFile::AtomicFile(fs::path path, TemporaryName naming)
    : m_path(std::move(path)), m_naming(naming)
{
}

FileFailure AtomicFile::replace(std::string_view text, fs::perms newFileMode) const
{
    auto resolved = target();
    if (auto* error = std::get_if<FileError>(&resolved))
        return *error;
    const fs::path& file = std::get<fs::path>(resolved);
    const fs::path folder = file.parent_path();
    if (auto error = Folders::createPrivate(folder))
        return error;
    struct stat old {};
    const bool exists = ::stat(file.c_str(), &old) == 0;
    // A folder or device at the target is refused before any temporary is created.
    if (exists && !S_ISREG(old.st_mode))
        return FileError::of("replace", file, EISDIR);
    // The mask drops the file type bits: a st_mode of 0100644 gives 0644.
    const mode_t mode = exists ? (old.st_mode & 07777) : static_cast<mode_t>(newFileMode);

    std::string pattern = (folder / temporaryPrefix(file)).string() + "XXXXXX";
    // mkostemp writes the chosen name over the X's in pattern, which is why pattern is handed to
    // the guard only afterwards.
    FileDescriptor output(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!output.valid())
        return FileError::of("write into the folder", folder, errno);
    TemporaryFile temporary(std::move(pattern));
    if (const auto error = output.writeAll(text))
        return FileError::of("write", file, error.value());
    // mkostemp creates the file for its owner alone, so the wanted mode is set explicitly, before
    // the rename makes the file visible under its real name.
    if (::fchmod(output.get(), mode) != 0 || ::fsync(output.get()) != 0)
        return FileError::of("write", file, errno);
    // Closing before the rename lets a late write error still leave the old file in place.
    if (const auto error = output.close())
        return FileError::of("write", file, error.value());
    if (::rename(temporary.name().c_str(), file.c_str()) != 0)
        return FileError::of("replace", file, errno);
    // The temporary's name no longer exists after the rename, so the guard must not unlink it.
    temporary.keep();
    Folders::sync(folder);
    return std::nullopt;
}

void AtomicFile::removeTemporaries() const
{
    const auto resolved = target();
    const fs::path* file = std::get_if<fs::path>(&resolved);
    if (!file)
        return;
    const std::string prefix = temporaryPrefix(*file);
    std::error_code error;
    fs::directory_iterator entry(file->parent_path(), error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        if (entry->path().filename().string().starts_with(prefix))
            ::unlink(entry->path().c_str());
    }
}

FileResult<fs::path> AtomicFile::target() const
{
    fs::path file = m_path;
    // A path that does not exist is no link and is returned as it is, so a new file can be
    // created, even through a dangling link. Links that form a circle end in ELOOP.
    for (int hops = 0; hops < kMaxLinkHops; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(file, error))
            return file;
        const fs::path next = fs::read_symlink(file, error);
        if (error)
            return FileError::of("follow the link", file, error.value());
        // A relative link counts from its own folder: /a/b pointing to c leads to /a/c.
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return FileError::of("follow the link", m_path, ELOOP);
}

std::string AtomicFile::temporaryPrefix(const fs::path& target) const
{
    const std::string hidden = m_naming == TemporaryName::Hidden ? "." : "";
    return hidden + target.filename().string() + ".tmp-";
}
