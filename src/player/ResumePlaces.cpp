#include "player/ResumePlaces.h"

#include "media/device/WebAddress.h"
#include "registry/RegistryError.h"
#include "registry/TRegistry.h"
#include "rtl/MediaFileTypes.h"

#include <QCryptographicHash>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

const char* const kPlacesKey = "Software\\Tarnview\\Places";
const char* const kNewestValue = "Newest";
const char* const kPathValue = "Path";
const char* const kSizeValue = "Size";
const char* const kModifiedValue = "Modified";
const char* const kUsedValue = "Used";
const char* const kPositionValue = "Position";

// Key names compare without regard to case and paths do not: the key is
// named by a digest of the path's bytes.
std::string entryName(const std::string& path)
{
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(path), QCryptographicHash::Sha1);
    return digest.left(8).toHex().toStdString();
}

template <typename Number> std::optional<Number> parse(const std::string& text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The entry in the open key describes this file: same path, size and time.
// A value of the wrong type is damage, and damage describes no file.
bool describes(const TRegistry& registry, const FileIdentity& file)
{
    try {
        return registry.ReadString(kPathValue) == file.path &&
               parse<std::uint64_t>(registry.ReadString(kSizeValue)) == file.size &&
               parse<std::int64_t>(registry.ReadString(kModifiedValue)) == file.modified;
    } catch (const RegistryError&) {
        return false;
    }
}

bool nearAnEnd(std::int64_t positionMs, std::int64_t lengthMs)
{
    return positionMs * 100 <= lengthMs * ResumePlaces::kEdgePercent ||
           positionMs * 100 >= lengthMs * (100 - ResumePlaces::kEdgePercent);
}

} // namespace

// Deletes the least recently left entries beyond the limit; registry has the
// places key open.
void ResumePlaces::dropOldest(TRegistry& registry) const
{
    const std::vector<std::string> names = registry.GetKeyNames();
    if (names.size() <= m_mostFiles)
        return;
    std::vector<std::pair<std::uint32_t, std::string>> byAge;
    for (const std::string& name : names) {
        TRegistry entry;
        // An entry without a readable age is the oldest of all.
        const bool opened = entry.OpenKey(std::string(kPlacesKey) + "\\" + name, false);
        byAge.emplace_back(opened ? entry.ReadNumber(kUsedValue).value_or(0) : 0, name);
    }
    std::ranges::sort(byAge);
    for (std::size_t i = 0; i < byAge.size() - m_mostFiles; ++i)
        registry.DeleteKey(byAge[i].second);
}

std::string ResumedText(int milliseconds)
{
    const int seconds = std::max(milliseconds, 0) / 1000;
    const auto twoDigits = [](int value) {
        return (value < 10 ? "0" : "") + std::to_string(value);
    };
    const std::string secondsText = ":" + twoDigits(seconds % 60);
    if (seconds < 3600)
        return "Resumed at " + std::to_string(seconds / 60) + secondsText;
    return "Resumed at " + std::to_string(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) +
           secondsText;
}

bool ResumePlaces::Keeps(const std::string& path, int lengthMs)
{
    return lengthMs >= kShortestMs && !tarnview::media::isWebAddress(path) && !IsMidiFileName(path);
}

bool ResumePlaces::OpenEntry(TRegistry& registry, const FileIdentity& file, bool create) const
{
    const std::string name = std::string(kPlacesKey) + "\\" + entryName(file.path);
    if (!create)
        return registry.OpenKey(name, false) && describes(registry, file);
    if (!registry.OpenKey(kPlacesKey, true))
        return false;
    const std::uint32_t newest = registry.ReadNumber(kNewestValue).value_or(0) + 1;
    registry.WriteNumber(kNewestValue, newest);
    TRegistry entry;
    if (!entry.OpenKey(name, false) || !describes(entry, file)) {
        // Whatever was kept for a file that had this name is not this one's.
        registry.DeleteKey(entryName(file.path));
        entry.CloseKey();
        if (!entry.OpenKey(name, true))
            return false;
        entry.WriteString(kPathValue, file.path);
        entry.WriteString(kSizeValue, std::to_string(file.size));
        entry.WriteString(kModifiedValue, std::to_string(file.modified));
    }
    entry.WriteNumber(kUsedValue, newest);
    dropOldest(registry);
    registry.CloseKey();
    return registry.OpenKey(name, false);
}

std::optional<int> ResumePlaces::Place(const FileIdentity& file, int lengthMs) const
{
    if (!Keeps(file.path, lengthMs))
        return std::nullopt;
    TRegistry registry;
    if (!OpenEntry(registry, file, false))
        return std::nullopt;
    const auto place = registry.ReadNumber(kPositionValue);
    if (!place || *place >= static_cast<std::uint32_t>(lengthMs) || nearAnEnd(*place, lengthMs))
        return std::nullopt;
    return static_cast<int>(*place);
}

void ResumePlaces::Leave(const FileIdentity& file, int positionMs, int lengthMs)
{
    if (!Keeps(file.path, lengthMs))
        return;
    try {
        TRegistry registry;
        if (nearAnEnd(positionMs, lengthMs)) {
            // The place is all that is kept of a file: forgetting it is
            // forgetting the file.
            if (OpenEntry(registry, file, false)) {
                registry.CloseKey();
                registry.DeleteKey(std::string(kPlacesKey) + "\\" + entryName(file.path));
            }
            return;
        }
        if (OpenEntry(registry, file, true))
            registry.WriteNumber(kPositionValue, static_cast<std::uint32_t>(positionMs));
    } catch (const RegistryError&) {
        // The hive could not be written; it keeps the place it had.
    }
}
