#include "player/ResumePlaces.h"

#include "media/device/WebAddress.h"
#include "registry/RegistryError.h"
#include "registry/TRegistry.h"
#include "rtl/MediaFileTypes.h"

#include <QCryptographicHash>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

const char* const kPlacesKey = "Software\\Tarnview\\Places";
const char* const kOrderValue = "Order";
const char* const kPathValue = "Path";
const char* const kSizeValue = "Size";
const char* const kModifiedValue = "Modified";
const char* const kPositionValue = "Position";
const char* const kAudioDelayValue = "Audio Delay";
const char* const kSubtitleDelayValue = "Subtitle Delay";
// Beyond any delay a user would set; a larger value is damage.
constexpr int kLongestDelayMs = 3'600'000;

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

// A delay in the open key, 0 when it is missing or damaged.
int readDelay(const TRegistry& registry, const char* name)
{
    try {
        const auto delay = parse<int>(registry.ReadString(name));
        return delay && std::abs(*delay) <= kLongestDelayMs ? *delay : 0;
    } catch (const RegistryError&) {
        return 0;
    }
}

void writeDelay(TRegistry& registry, const char* name, int delayMs)
{
    if (delayMs != 0)
        registry.WriteString(name, std::to_string(delayMs));
    else
        registry.DeleteValue(name);
}

bool nearAnEnd(std::int64_t positionMs, std::int64_t lengthMs)
{
    return positionMs * 100 <= lengthMs * ResumePlaces::kEdgePercent ||
           positionMs * 100 >= lengthMs * (100 - ResumePlaces::kEdgePercent);
}

} // namespace

// Marks the entry as the newest and deletes the oldest beyond the limit;
// registry has the places key open. The order lives in one value of the
// places key, oldest first, so that no entry need be read for it; an entry
// the order does not name (a damaged order) counts as the oldest of all.
void ResumePlaces::markNewest(TRegistry& registry, const std::string& name) const
{
    std::vector<std::string> order;
    try {
        std::istringstream words(registry.ReadString(kOrderValue));
        for (std::string word; words >> word;)
            order.push_back(word);
    } catch (const RegistryError&) {
        // A damaged order: the entries are all equally old.
    }
    const std::vector<std::string> entries = registry.GetKeyNames();
    const auto exists = [&](const std::string& entry) {
        return std::ranges::find(entries, entry) != entries.end();
    };
    std::erase_if(order, [&](const std::string& entry) { return entry == name || !exists(entry); });
    std::vector<std::string> unordered;
    for (const std::string& entry : entries) {
        if (entry != name && std::ranges::find(order, entry) == order.end())
            unordered.push_back(entry);
    }
    order.insert(order.begin(), unordered.begin(), unordered.end());
    order.push_back(name);
    const std::size_t surplus = order.size() > m_mostFiles ? order.size() - m_mostFiles : 0;
    for (std::size_t i = 0; i < surplus; ++i)
        registry.DeleteKey(order[i]);
    std::string kept;
    for (std::size_t i = surplus; i < order.size(); ++i)
        kept += (kept.empty() ? "" : " ") + order[i];
    registry.WriteString(kOrderValue, kept);
}

std::string ResumedText(int milliseconds)
{
    const int seconds = std::max(milliseconds, 0) / 1000;
    // Formatted in a buffer: GCC 12 at -O3 misreads a chain of string
    // additions here as an overlapping copy (-Wrestrict).
    char text[48];
    if (seconds < 3600)
        std::snprintf(text, sizeof text, "Resumed at %d:%02d", seconds / 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "Resumed at %d:%02d:%02d", seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    return text;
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
    markNewest(registry, entryName(file.path));
    registry.CloseKey();
    return registry.OpenKey(name, false);
}

ResumePlaces::Kept ResumePlaces::KeptFor(const FileIdentity& file, int lengthMs) const
{
    if (!Keeps(file.path, lengthMs))
        return {};
    TRegistry registry;
    if (!OpenEntry(registry, file, false))
        return {};
    Kept kept{std::nullopt,
              {readDelay(registry, kAudioDelayValue), readDelay(registry, kSubtitleDelayValue)}};
    const auto place = registry.ReadNumber(kPositionValue);
    if (place && *place < static_cast<std::uint32_t>(lengthMs) && !nearAnEnd(*place, lengthMs))
        kept.place = static_cast<int>(*place);
    return kept;
}

void ResumePlaces::Leave(const FileIdentity& file, int positionMs, int lengthMs, FileDelays delays)
{
    if (!Keeps(file.path, lengthMs))
        return;
    try {
        TRegistry registry;
        const bool forgetPlace = nearAnEnd(positionMs, lengthMs);
        if (forgetPlace && delays == FileDelays{}) {
            // Nothing is left to keep of the file: forgetting its place is
            // forgetting the file.
            if (OpenEntry(registry, file, false)) {
                registry.CloseKey();
                registry.DeleteKey(std::string(kPlacesKey) + "\\" + entryName(file.path));
            }
            return;
        }
        if (!OpenEntry(registry, file, true))
            return;
        if (forgetPlace)
            registry.DeleteValue(kPositionValue);
        else
            registry.WriteNumber(kPositionValue, static_cast<std::uint32_t>(positionMs));
        writeDelay(registry, kAudioDelayValue, delays.audioMs);
        writeDelay(registry, kSubtitleDelayValue, delays.subtitleMs);
    } catch (const RegistryError&) {
        // The hive could not be written; it keeps the place it had.
    }
}
