#include "registry/HiveFile.h"

#include "registry/HiveText.h"
#include "registry/RegistryNotices.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

constexpr const char* kTemporaryInfix = ".tmp-";
// Why a FIFO, a folder or a device in the hive's place is set aside.
constexpr const char* kNotRegular = "not a regular file";

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

    // Closes now, so that a failing close (a delayed write error) is seen.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd = -1;
};

std::string errorText(int error)
{
    return std::system_category().message(error);
}

struct FileContent {
    enum class Status { Read, Missing, NotRegular, Failed } status = Status::Missing;
    std::string text;
    int error = 0;
};

// Opens without blocking and keeps the descriptor only for a regular file: a
// FIFO or a device put where a settings file belongs must not hang the player.
FileDescriptor openRegularFile(const std::filesystem::path& path, int flags, bool& notRegular)
{
    notRegular = false;
    FileDescriptor file(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat status {};
    if (file.valid() && (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)))
        notRegular = true;
    else if (!file.valid() && errno == EISDIR) // a folder refuses to open for writing
        notRegular = true;
    return notRegular ? FileDescriptor(-1) : std::move(file);
}

FileContent readFile(const std::filesystem::path& path)
{
    bool notRegular = false;
    FileDescriptor file = openRegularFile(path, O_RDONLY, notRegular);
    if (notRegular)
        return {FileContent::Status::NotRegular, {}, 0};
    if (!file.valid()) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {FileContent::Status::Missing, {}, 0};
        return {FileContent::Status::Failed, {}, errno};
    }
    std::string text;
    char buffer[16384];
    while (true) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count == 0)
            return {FileContent::Status::Read, std::move(text), 0};
        if (count < 0 && errno != EINTR)
            return {FileContent::Status::Failed, {}, errno};
        if (count > 0)
            text.append(buffer, static_cast<std::size_t>(count));
    }
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t count = ::write(fd, data.data(), data.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// The rename is already visible when this runs; a file system that cannot sync
// folders (EINVAL) still has it, so only the attempt is made.
void syncFolder(const std::filesystem::path& folder)
{
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.valid())
        ::fsync(directory.get());
}

// Creates the folder and any missing parent, private to the user as the XDG
// base directory rules ask.
bool makeFolder(const std::filesystem::path& folder)
{
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Only a regular file serves as the lock: anything else is reported, left as it
// is, and no lock is taken.
FileDescriptor lockExclusively(const std::filesystem::path& lockPath)
{
    bool notRegular = false;
    FileDescriptor lock = openRegularFile(lockPath, O_RDONLY | O_CREAT, notRegular);
    if (notRegular) {
        RegistryNotices::post("The registry lock file " + lockPath.string() +
                              " is not a regular file; Tarnview leaves it as it is and cannot "
                              "store settings until it is removed.");
        errno = EINVAL;
        return lock;
    }
    if (!lock.valid())
        return lock;
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return FileDescriptor(-1);
    }
    return lock;
}

std::string utcStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// The notice for a hive that stays on disk untouched because it cannot be used.
void postLeftAsIs(const std::filesystem::path& path, const std::string& problem)
{
    RegistryNotices::post("The registry file " + path.string() + " " + problem +
                          "; Tarnview leaves it as it is and cannot store settings in it.");
}

std::filesystem::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    return {};
}

} // namespace

std::filesystem::path HiveFile::defaultFolder()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::filesystem::path(config) / "tarnview";
    const auto home = homeFolder();
    if (home.empty())
        return {};
    return home / ".config" / "tarnview";
}

HiveFile::HiveFile(const std::filesystem::path& folder, const std::string& fileName)
    : m_folder(folder), m_path(folder.empty() ? std::filesystem::path() : folder / fileName)
{
}

std::optional<HiveKey> HiveFile::read() const
{
    auto content = readFile(m_path);
    std::string damage;
    switch (content.status) {
    case FileContent::Status::Missing:
        return HiveKey();
    case FileContent::Status::Failed:
        postLeftAsIs(m_path, "cannot be read (" + errorText(content.error) + ")");
        return std::nullopt;
    case FileContent::Status::NotRegular:
        damage = kNotRegular;
        break;
    case FileContent::Status::Read: {
        auto parsed = parseHive(content.text);
        if (auto* tree = std::get_if<HiveKey>(&parsed))
            return std::move(*tree);
        damage = std::get<HiveSyntaxError>(parsed).text();
        break;
    }
    }
    // Damaged: set it aside under the lock, unless a writer has replaced it by now.
    const FileDescriptor lock = lockExclusively(m_path.string() + ".lock");
    if (!lock.valid()) {
        const int lockError = errno;
        postLeftAsIs(m_path, "is damaged (" + damage + ") and cannot be locked to set it aside (" +
                                 errorText(lockError) + ")");
        return std::nullopt;
    }
    return loadLocked();
}

bool HiveFile::update(const std::function<Edit(HiveKey&)>& edit) const
{
    if (m_folder.empty() || !makeFolder(m_folder))
        return false;
    const FileDescriptor lock = lockExclusively(m_path.string() + ".lock");
    if (!lock.valid())
        return false;
    removeStaleTemporaries();
    auto tree = loadLocked();
    if (!tree)
        return false;
    switch (edit(*tree)) {
    case Edit::Refused:
        return false;
    case Edit::Unchanged:
        return true;
    case Edit::Changed:
        break;
    }
    return replaceWith(formatHive(*tree));
}

std::optional<HiveKey> HiveFile::loadLocked() const
{
    auto content = readFile(m_path);
    switch (content.status) {
    case FileContent::Status::Missing:
        return HiveKey();
    case FileContent::Status::Failed:
        postLeftAsIs(m_path, "cannot be read (" + errorText(content.error) + ")");
        return std::nullopt;
    case FileContent::Status::NotRegular:
        if (!setAside(kNotRegular))
            return std::nullopt;
        return HiveKey();
    case FileContent::Status::Read:
        break;
    }
    auto parsed = parseHive(content.text);
    if (auto* tree = std::get_if<HiveKey>(&parsed))
        return std::move(*tree);
    if (!setAside(std::get<HiveSyntaxError>(parsed).text()))
        return std::nullopt;
    return HiveKey();
}

bool HiveFile::setAside(const std::string& reason) const
{
    const std::string stem = m_path.string() + ".corrupt-" + utcStamp();
    std::string kept = stem;
    // Only lock holders set files aside, so a name found free stays free.
    for (int attempt = 2; ::access(kept.c_str(), F_OK) == 0; ++attempt)
        kept = stem + "-" + std::to_string(attempt);
    if (::rename(m_path.c_str(), kept.c_str()) != 0) {
        const int renameError = errno;
        postLeftAsIs(m_path, "is damaged (" + reason + ") and cannot be set aside (" +
                                 errorText(renameError) + ")");
        return false;
    }
    syncFolder(m_folder);
    RegistryNotices::post("The registry file " + m_path.string() + " was damaged (" + reason +
                          "). It has been kept as " + kept +
                          " and Tarnview goes on with empty settings in its place.");
    return true;
}

bool HiveFile::replaceWith(const std::string& text) const
{
    std::string temporary = m_path.string() + kTemporaryInfix + "XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.valid())
        return false;
    const bool written = writeAll(file.get(), text) && ::fsync(file.get()) == 0;
    if (!file.close() || !written || ::rename(temporary.c_str(), m_path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(m_folder);
    return true;
}

// A temporary file can only be left behind by a writer that died: live writers
// hold the lock while theirs exists.
void HiveFile::removeStaleTemporaries() const
{
    const std::string prefix = m_path.filename().string() + kTemporaryInfix;
    std::error_code error;
    std::filesystem::directory_iterator entry(m_folder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (entry->path().filename().string().starts_with(prefix))
            ::unlink(entry->path().c_str());
    }
}
