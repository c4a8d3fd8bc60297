#include "registry/HiveFile.h"

#include "registry/HiveText.h"
#include "registry/RegistryNotices.h"

#include "rtl/FileDescriptor.h"
#include "rtl/Folders.h"
#include "rtl/XdgFolders.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

// Why a FIFO, a folder or a device in the hive's place is set aside.
constexpr const char* kNotRegular = "not a regular file";
// A new hive is private to the user; an existing one keeps its permissions.
constexpr auto kHiveMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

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
    auto text = file.readAll();
    if (auto* error = std::get_if<std::error_code>(&text))
        return {FileContent::Status::Failed, {}, error->value()};
    return {FileContent::Status::Read, std::move(std::get<std::string>(text)), 0};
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

} // namespace

std::filesystem::path HiveFile::defaultFolder()
{
    const auto config = XdgFolders::configHome();
    const auto* folder = std::get_if<std::filesystem::path>(&config);
    return folder ? *folder / "tarnview" : std::filesystem::path();
}

HiveFile::HiveFile(const std::filesystem::path& folder, const std::string& fileName)
    : m_folder(folder),
      m_file(folder.empty() ? std::filesystem::path() : folder / fileName, TemporaryName::Visible)
{
}

std::optional<HiveKey> HiveFile::read() const
{
    auto content = readFile(path());
    std::string damage;
    switch (content.status) {
    case FileContent::Status::Missing:
        return HiveKey();
    case FileContent::Status::Failed:
        postLeftAsIs(path(), "cannot be read (" + errorText(content.error) + ")");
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
    const FileDescriptor lock = lockExclusively(path().string() + ".lock");
    if (!lock.valid()) {
        const int lockError = errno;
        postLeftAsIs(path(), "is damaged (" + damage + ") and cannot be locked to set it aside (" +
                                 errorText(lockError) + ")");
        return std::nullopt;
    }
    return loadLocked();
}

bool HiveFile::update(const std::function<Edit(HiveKey&)>& edit) const
{
    if (m_folder.empty() || Folders::createPrivate(m_folder))
        return false;
    const FileDescriptor lock = lockExclusively(path().string() + ".lock");
    if (!lock.valid())
        return false;
    // A temporary file can only be left behind by a writer that died: live
    // writers hold the lock while theirs exists.
    m_file.removeTemporaries();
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
    return !m_file.replace(formatHive(*tree), kHiveMode);
}

std::optional<HiveKey> HiveFile::loadLocked() const
{
    auto content = readFile(path());
    switch (content.status) {
    case FileContent::Status::Missing:
        return HiveKey();
    case FileContent::Status::Failed:
        postLeftAsIs(path(), "cannot be read (" + errorText(content.error) + ")");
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
    const std::string stem = path().string() + ".corrupt-" + utcStamp();
    std::string kept = stem;
    // Only lock holders set files aside, so a name found free stays free.
    for (int attempt = 2; ::access(kept.c_str(), F_OK) == 0; ++attempt)
        kept = stem + "-" + std::to_string(attempt);
    if (::rename(path().c_str(), kept.c_str()) != 0) {
        const int renameError = errno;
        postLeftAsIs(path(), "is damaged (" + reason + ") and cannot be set aside (" +
                                 errorText(renameError) + ")");
        return false;
    }
    Folders::sync(m_folder);
    RegistryNotices::post("The registry file " + path().string() + " was damaged (" + reason +
                          "). It has been kept as " + kept +
                          " and Tarnview goes on with empty settings in its place.");
    return true;
}
