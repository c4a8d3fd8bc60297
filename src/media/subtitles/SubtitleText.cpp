/*
 * Turns a subtitle file's bytes into a filled text track. The bytes become UTF-8 first, are opened
 * as the named format, and the first stream's decoder supplies the ASS header the track is made
 * with. Each packet then passes through that decoder into the track.
 */
#include "media/subtitles/SubtitleText.h"

#include "media/subtitles/SubtitleInput.h"
#include "media/subtitles/TextEncoding.h"

#include <cctype>

namespace tarnview::media {

const char* subtitleFormatOf(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".srt")
        return "srt";
    if (extension == ".vtt")
        return "webvtt";
    return "ass";
}

std::optional<LoadedSubtitles> loadSubtitleText(std::string_view bytes, const char* formatName,
                                                MediaTrack info, ASS_Library& library)
{
    const auto input = SubtitleInput::openText(toUtf8(bytes), formatName);
    const AVStream* stream =
        input && input->format().nb_streams > 0 ? input->format().streams[0] : nullptr;
    const auto decoder = stream ? SubtitleDecoder::open(*stream) : nullptr;
    if (!decoder || !decoder->isText())
        return std::nullopt;
    LoadedSubtitles loaded{SubtitleTrack::text(std::move(info), library, decoder->assHeader())};
    // Without a libass track, add() would file the events as bitmaps.
    if (!loaded.track.isText())
        return std::nullopt;
    int events = 0;
    input->readAll(
        [&](const AVStream&, AVPacket& packet, Microseconds start, Microseconds duration) {
            if (const auto decoded = decoder->decode(packet, start, duration)) {
                // add() stands first so that it runs even once full is set: after one refused
                // event, a later one may still fit.
                loaded.full = !loaded.track.add(*decoded) || loaded.full;
                ++events;
            }
        });
    if (events == 0)
        return std::nullopt;
    return loaded;
}

} // namespace tarnview::media
