#include "media/subtitles/Subtitles.h"

#include "media/subtitles/SubtitleComposer.h"
#include "media/subtitles/SubtitleFiles.h"
#include "media/subtitles/SubtitleInput.h"
#include "media/subtitles/TextEncoding.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <system_error>

namespace tarnview::media {

namespace {

using Milliseconds = std::chrono::milliseconds;

void note(const std::filesystem::path& path, const std::string& what)
{
    std::cerr << "tarnview: " << path.string() << ": " << what << '\n';
}

// Only libass's errors; its warnings about damaged styling would flood the
// terminal for a damaged file.
void assMessage(int level, const char* format, va_list arguments, void*)
{
    if (level > 1)
        return;
    std::fputs("tarnview: libass: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
}

std::string tagOf(const AVStream& stream, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(stream.metadata, key, nullptr, 0);
    return entry ? entry->value : "";
}

const char* demuxerFor(const std::filesystem::path& path)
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

std::optional<std::string> readWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

std::shared_ptr<Subtitles> Subtitles::open(const std::filesystem::path& path,
                                           const AVFormatContext& probed, VideoSize videoSize)
{
    const Microseconds startTime{probed.start_time == AV_NOPTS_VALUE ? 0 : probed.start_time};
    std::shared_ptr<Subtitles> subtitles(new Subtitles(path, videoSize, startTime));
    if (!subtitles->m_library)
        return nullptr;
    subtitles->addStreams(probed);
    subtitles->addFilesBeside();
    if (subtitles->m_tracks.empty())
        return nullptr;
    subtitles->chooseAtOpen();
    subtitles->m_reader = std::thread([raw = subtitles.get()] { raw->read(); });
    return subtitles;
}

Subtitles::Subtitles(const std::filesystem::path& path, VideoSize videoSize, Microseconds startTime)
    : m_path(path), m_videoSize(videoSize), m_startTime(startTime), m_library(ass_library_init())
{
    if (m_library)
        ass_set_message_cb(m_library.get(), assMessage, nullptr);
}

Subtitles::~Subtitles()
{
    m_stop = true;
    if (m_reader.joinable())
        m_reader.join();
}

// The streams' tracks, and the fonts attached to the file for them.
void Subtitles::addStreams(const AVFormatContext& probed)
{
    for (unsigned i = 0; i < probed.nb_streams; ++i) {
        const AVStream& stream = *probed.streams[i];
        const AVCodecParameters& parameters = *stream.codecpar;
        if (parameters.codec_type == AVMEDIA_TYPE_ATTACHMENT && parameters.extradata_size > 0) {
            const std::string name = tagOf(stream, "filename");
            ass_add_font(m_library.get(), name.c_str(),
                         reinterpret_cast<char*>(parameters.extradata), parameters.extradata_size);
            continue;
        }
        if (parameters.codec_type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        auto decoder = SubtitleDecoder::open(stream);
        if (!decoder)
            continue;
        MediaTrack info{tagOf(stream, "language"), tagOf(stream, "title"),
                        (stream.disposition & AV_DISPOSITION_DEFAULT) != 0,
                        (stream.disposition & AV_DISPOSITION_FORCED) != 0};
        m_trackOfStream[stream.index] = m_tracks.size();
        m_tracks.push_back(decoder->isText() ? SubtitleTrack::text(std::move(info), *m_library,
                                                                   decoder->assHeader())
                                             : SubtitleTrack::bitmap(std::move(info)));
        m_decoders[stream.index] = std::move(decoder);
    }
}

// Each file is read whole now: what cannot be read or holds no subtitles is
// left out, and the media opens all the same.
void Subtitles::addFilesBeside()
{
    for (const SubtitleFile& file : subtitleFilesBeside(m_path)) {
        std::error_code code;
        if (std::filesystem::file_size(file.path, code) > kMaxFileBytes && !code) {
            note(file.path, "too large for a subtitle file; left out");
            continue;
        }
        const std::optional<std::string> bytes = readWhole(file.path);
        if (!bytes) {
            note(file.path, "cannot be read; left out");
            continue;
        }
        const auto input = SubtitleInput::openText(toUtf8(*bytes), demuxerFor(file.path));
        const AVStream* stream =
            input && input->format().nb_streams > 0 ? input->format().streams[0] : nullptr;
        const auto decoder = stream ? SubtitleDecoder::open(*stream) : nullptr;
        if (!decoder) {
            note(file.path, "holds no subtitles this player reads; left out");
            continue;
        }
        SubtitleTrack track = SubtitleTrack::text({file.language, file.path.filename().string()},
                                                  *m_library, decoder->assHeader());
        int events = 0;
        bool full = false;
        input->readAll(Microseconds::zero(), [&](const AVStream&, AVPacket& packet,
                                                 Microseconds start, Microseconds duration) {
            if (const auto decoded = decoder->decode(packet, start, duration)) {
                full = full || !track.add(*decoded);
                ++events;
            }
        });
        if (events == 0) {
            note(file.path, "holds no subtitles this player reads; left out");
            continue;
        }
        if (full)
            note(file.path, "has more subtitles than a track holds at once or in all; "
                            "the rest are left out");
        m_tracks.push_back(std::move(track));
    }
}

// As mpv chooses: a file beside the media first, else a stream flagged
// forced or default, else none.
void Subtitles::chooseAtOpen()
{
    if (m_tracks.size() > m_trackOfStream.size()) {
        m_chosen = static_cast<int>(m_trackOfStream.size());
        return;
    }
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        if (m_tracks[i].info().forced || m_tracks[i].info().isDefault) {
            m_chosen = static_cast<int>(i);
            return;
        }
    }
}

void Subtitles::read()
{
    setUpFonts();
    if (!m_decoders.empty())
        readStreams();
    m_fullyRead = true;
    changed();
}

// Fontconfig may take a while to answer the first time: the thread waits
// for it, not the opening.
void Subtitles::setUpFonts()
{
    AssRendererPtr renderer(ass_renderer_init(m_library.get()));
    if (!renderer)
        return;
    ass_set_fonts(renderer.get(), nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    {
        const std::lock_guard lock(m_mutex);
        m_renderer = std::move(renderer);
        m_pictureValid = false;
    }
    changed();
}

void Subtitles::readStreams()
{
    const auto input = SubtitleInput::openFile(m_path, m_stop);
    if (!input)
        return;
    input->readAll(m_startTime,
                   [this](const AVStream& stream, AVPacket& packet, Microseconds start,
                          Microseconds duration) { takePacket(stream, packet, start, duration); });
}

void Subtitles::takePacket(const AVStream& stream, AVPacket& packet, Microseconds start,
                           Microseconds duration)
{
    const auto decoder = m_decoders.find(stream.index);
    if (decoder == m_decoders.end())
        return;
    const auto decoded = decoder->second->decode(packet, start, duration);
    if (!decoded)
        return;
    const std::size_t index = m_trackOfStream.at(stream.index);
    bool shownNow = false;
    bool full = false;
    {
        const std::lock_guard lock(m_mutex);
        full = !m_tracks[index].add(*decoded);
        m_pictureValid = m_pictureValid && m_tracks[index].isText();
        shownNow = static_cast<int>(index) == m_chosen && m_lastAsked &&
                   decoded->start <= *m_lastAsked &&
                   (!decoded->end || *m_lastAsked < *decoded->end);
    }
    if (full && m_fullTracks.insert(index).second)
        note(m_path, "a subtitle track has more than a track holds at once or in all; "
                     "the rest are left out");
    if (shownNow)
        changed();
}

std::vector<MediaTrack> Subtitles::tracks() const
{
    const std::lock_guard lock(m_mutex);
    std::vector<MediaTrack> infos;
    for (const SubtitleTrack& track : m_tracks)
        infos.push_back(track.info());
    return infos;
}

int Subtitles::chosen() const
{
    const std::lock_guard lock(m_mutex);
    return m_chosen;
}

void Subtitles::choose(int index)
{
    {
        const std::lock_guard lock(m_mutex);
        if (index < -1 || index >= static_cast<int>(m_tracks.size()) || index == m_chosen)
            return;
        m_chosen = index;
        m_pictureValid = false;
    }
    changed();
}

std::shared_ptr<const SubtitlePicture> Subtitles::pictureAt(Microseconds time, VideoSize area)
{
    const std::lock_guard lock(m_mutex);
    m_lastAsked = time;
    if (m_chosen < 0 || area.width <= 0 || area.height <= 0)
        return nullptr;
    const SubtitleTrack& track = m_tracks[static_cast<std::size_t>(m_chosen)];
    if (track.isText())
        return renderText(track, time, area);
    const BitmapEvent* event = track.bitmapAt(time);
    if (!event)
        return nullptr;
    if (!m_pictureValid || m_pictureOf != event || m_renderedArea != area) {
        m_picture = composeBitmapEvent(*event, area);
        m_pictureOf = event;
        m_renderedArea = area;
        m_pictureValid = true;
    }
    return m_picture;
}

// libass says whether the picture changed since the last frame it drew; only
// then is it composed again.
std::shared_ptr<const SubtitlePicture> Subtitles::renderText(const SubtitleTrack& track,
                                                             Microseconds time, VideoSize area)
{
    if (!m_renderer)
        return nullptr;
    if (area != m_renderedArea) {
        ass_set_frame_size(m_renderer.get(), area.width, area.height);
        ass_set_storage_size(m_renderer.get(), m_videoSize.width, m_videoSize.height);
        m_renderedArea = area;
        m_pictureValid = false;
    }
    int change = 0;
    const ASS_Image* images =
        ass_render_frame(m_renderer.get(), track.assTrack(),
                         std::chrono::floor<Milliseconds>(time).count(), &change);
    if (change != 0 || !m_pictureValid || m_pictureOf != &track) {
        m_picture = composeAssImages(images);
        m_pictureOf = &track;
        m_pictureValid = true;
    }
    return m_picture;
}

std::optional<SubtitleSpan> Subtitles::eventAt(Microseconds time) const
{
    const std::lock_guard lock(m_mutex);
    if (m_chosen < 0)
        return std::nullopt;
    return m_tracks[static_cast<std::size_t>(m_chosen)].eventAt(time);
}

void Subtitles::setChangeListener(std::function<void()> listener)
{
    const std::lock_guard lock(m_listenerMutex);
    m_listener = std::move(listener);
}

void Subtitles::changed()
{
    const std::lock_guard lock(m_listenerMutex);
    if (m_listener)
        m_listener();
}

} // namespace tarnview::media
