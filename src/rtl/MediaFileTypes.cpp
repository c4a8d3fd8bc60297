/*
 * Answers questions about media file names from one constant table. The name checks go through
 * typeOf, which takes the first row with the name's extension, while the list builders walk the
 * whole table and leave out repeats. No file is opened: the name alone decides.
 */
#include "rtl/MediaFileTypes.h"

#include "rtl/FileNames.h"
#include "rtl/Text.h"

#include <algorithm>
#include <array>

namespace {

using enum MediaKind;

// Rows of one extension stay together, since MediaPatterns drops a repeat only against the
// extension it added last, and they share kind and midi, since typeOf sees just the first of them.
constexpr std::array kTypes{
    MediaFileType{".avi", Movie, "video/x-msvideo"},
    MediaFileType{".mpeg", Movie, "video/mpeg"},
    MediaFileType{".mpg", Movie, "video/mpeg"},
    MediaFileType{".mov", Movie, "video/quicktime"},
    MediaFileType{".mkv", Movie, "video/x-matroska"},
    MediaFileType{".mp4", Movie, "video/mp4"},
    MediaFileType{".m4v", Movie, "video/mp4"},
    MediaFileType{".webm", Movie, "video/webm"},
    MediaFileType{".ts", Movie, "video/mp2t"},
    MediaFileType{".m2ts", Movie, "video/mp2t"},
    MediaFileType{".ogv", Movie, "video/ogg"},
    MediaFileType{".wmv", Movie, "video/x-ms-wmv"},
    MediaFileType{".flv", Movie, "video/x-flv"},
    MediaFileType{".3gp", Movie, "video/3gpp"},
    MediaFileType{".wav", Sound, "audio/x-wav"},
    MediaFileType{".mp3", Sound, "audio/mpeg"},
    MediaFileType{".mid", Sound, "audio/midi", true},
    MediaFileType{".midi", Sound, "audio/midi", true},
    MediaFileType{".flac", Sound, "audio/flac"},
    MediaFileType{".ogg", Sound, "audio/ogg"},
    MediaFileType{".ogg", Sound, "audio/x-vorbis+ogg"},
    MediaFileType{".ogg", Sound, "video/ogg"},
    MediaFileType{".opus", Sound, "audio/x-opus+ogg"},
    MediaFileType{".m4a", Sound, "audio/mp4"},
    MediaFileType{".aac", Sound, "audio/aac"},
    MediaFileType{".wma", Sound, "audio/x-ms-wma"},
};

const MediaFileType* typeOf(const std::string& name)
{
    // The table is in lower case, so "/a/Song.MP3" is looked up as ".mp3"; a name without an
    // extension gives "", which no row holds.
    const std::string extension = AnsiLowerCase(ExtractFileExt(name));
    const auto found =
        std::ranges::find(kTypes, std::string_view(extension), &MediaFileType::extension);
    return found == kTypes.end() ? nullptr : &*found;
}

} // namespace

std::span<const MediaFileType> MediaFileTypes()
{
    return kTypes;
}

bool IsMediaFileName(const std::string& name)
{
    return typeOf(name) != nullptr;
}

bool IsMidiFileName(const std::string& name)
{
    const MediaFileType* type = typeOf(name);
    return type && type->midi;
}

std::vector<std::string> MediaMimeTypes()
{
    std::vector<std::string> types;
    for (const MediaFileType& type : kTypes) {
        // ".mpeg" and ".mpg" both bring "video/mpeg"; the first of them sets its place in the
        // list.
        if (std::ranges::find(types, type.mimeType) == types.end())
            types.emplace_back(type.mimeType);
    }
    return types;
}

std::string MediaPatterns(MediaKind kind)
{
    std::string patterns;
    std::string_view last;
    for (const MediaFileType& type : kTypes) {
        // The three ".ogg" rows give a single "*.ogg".
        if (type.kind != kind || type.extension == last)
            continue;
        last = type.extension;
        patterns += (patterns.empty() ? "*" : "; *") + std::string(type.extension);
    }
    return patterns;
}
