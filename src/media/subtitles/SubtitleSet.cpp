/*
 * Turns subtitle packets into track events and hands out drawings of the chosen track, without the
 * caller waiting for a drawing to be made. A packet goes through its stream's decoder into a
 * track. A request for a frame is noted in m_asked, a job on the renderer's thread draws it, and
 * the result lands in m_drawn, after which the listener hears of a different picture. A generation
 * counter marks drawings made before the events shown, the choice or the delay changed. m_mutex
 * and m_drawingMutex are not held together, so redraws are asked for once m_mutex is released.
 */
#include "media/subtitles/SubtitleSet.h"

#include "media/subtitles/SubtitleComposer.h"
#include "media/subtitles/SubtitleFiles.h"

#include <string_view>

namespace tarnview::media {

namespace {

std::string tagOf(const AVStream& stream, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(stream.metadata, key, nullptr, 0);
    return entry ? entry->value : "";
}

// Part of the key that recognises a packet read twice: packets alike in stream, start and size
// still differ here by their bytes. An empty packet counts as 0.
std::size_t contentsOf(const AVPacket& packet)
{
    if (!packet.data || packet.size <= 0)
        return 0;
    return std::hash<std::string_view>{}(std::string_view(
        reinterpret_cast<const char*>(packet.data), static_cast<std::size_t>(packet.size)));
}

} // namespace

std::shared_ptr<SubtitleSet> SubtitleSet::make(const std::filesystem::path& path,
                                               VideoSize storedSize)
{
    // The constructor is private, out of reach of std::make_shared. The set must be owned by a
    // shared_ptr, or weak_from_this() in askToDraw() would yield nothing and no drawing would
    // happen.
    return std::shared_ptr<SubtitleSet>(new SubtitleSet(path, storedSize));
}

SubtitleSet::SubtitleSet(const std::filesystem::path& path, VideoSize storedSize)
    : m_path(path), m_storedSize(storedSize)
{
}

void SubtitleSet::addStreams(const AVFormatContext& probed)
{
    SubtitleRenderer& renderer = SubtitleRenderer::process();
    for (unsigned i = 0; i < probed.nb_streams; ++i) {
        const AVStream& stream = *probed.streams[i];
        const AVCodecParameters& parameters = *stream.codecpar;
        if (parameters.codec_type == AVMEDIA_TYPE_ATTACHMENT && parameters.extradata_size > 0) {
            renderer.addFont(tagOf(stream, "filename"),
                             std::string(reinterpret_cast<const char*>(parameters.extradata),
                                         static_cast<std::size_t>(parameters.extradata_size)));
            continue;
        }
        if (parameters.codec_type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        auto decoder = SubtitleDecoder::open(stream);
        // A text track is built from libass's library, which is dereferenced below, so text
        // streams are left out when libass did not start; bitmap streams do without it.
        if (!decoder || (decoder->isText() && !renderer.library()))
            continue;
        MediaTrack info{tagOf(stream, "language"), tagOf(stream, "title"),
                        (stream.disposition & AV_DISPOSITION_DEFAULT) != 0,
                        (stream.disposition & AV_DISPOSITION_FORCED) != 0};
        // The first flagged stream wins. m_choiceMade stays false, so a file beside the media can
        // still replace this choice.
        if (m_chosen < 0 && (info.forced || info.isDefault))
            m_chosen = static_cast<int>(m_tracks.size());
        // Taken before the push, the size is the new track's index. Skipped streams use up none:
        // if stream 4 is the second one accepted, it becomes track 1.
        m_trackOfStream[stream.index] = m_tracks.size();
        m_tracks.push_back(
            decoder->isText()
                ? SubtitleTrack::text(std::move(info), *renderer.library(), decoder->assHeader())
                : SubtitleTrack::bitmap(std::move(info)));
        m_decoders[stream.index] = std::move(decoder);
    }
}

// As mpv chooses: a file beside the media first, else a stream flagged
// forced or default, else none.
void SubtitleSet::addFileTrack(SubtitleTrack track)
{
    {
        const std::lock_guard lock(m_mutex);
        m_tracks.push_back(std::move(track));
        // Later files only join the list; the choice already made stands.
        if (m_choiceMade)
            return;
        m_choiceMade = true;
        m_chosen = static_cast<int>(m_tracks.size()) - 1;
        m_pictureValid = false;
    }
    drawAgain();
}

void SubtitleSet::take(int streamIndex, AVPacket& packet, Microseconds start, Microseconds duration)
{
    std::optional<DecodedSubtitle> decoded;
    bool shown = false;
    {
        const std::lock_guard intake(m_intakeMutex);
        const auto decoder = m_decoders.find(streamIndex);
        if (decoder == m_decoders.end())
            return;
        const std::size_t index = m_trackOfStream.at(streamIndex);
        // The packet is noted before it is decoded, so one that fails to decode is not tried
        // again. Packets of a full track are turned away first and leave no note, which keeps
        // m_taken from growing.
        if (m_fullTracks.contains(index) ||
            !m_taken.emplace(streamIndex, start.count(), packet.size, contentsOf(packet)).second)
            return;
        // Decoding needs the intake lock alone; m_mutex is taken just for adding the event, so a
        // slow decode does not hold up a drawing.
        decoded = decoder->second->decode(packet, start, duration);
        if (!decoded)
            return;
        bool full = false;
        {
            const std::lock_guard lock(m_mutex);
            SubtitleTrack& track = m_tracks[index];
            full = !track.add(*decoded);
            // The bitmap events may have moved.
            m_pictureValid = m_pictureValid && track.isText();
            shown = static_cast<int>(index) == m_chosen;
        }
        if (full && m_fullTracks.insert(index).second)
            noteSubtitles(m_path, "a subtitle track has more than a track holds at once or in all; "
                                  "the rest are left out");
    }
    if (shown)
        drawAgainIfShownIn(decoded->start, decoded->end);
}

std::vector<MediaTrack> SubtitleSet::tracks() const
{
    const std::lock_guard lock(m_mutex);
    std::vector<MediaTrack> infos;
    for (const SubtitleTrack& track : m_tracks)
        infos.push_back(track.info());
    return infos;
}

int SubtitleSet::chosen() const
{
    const std::lock_guard lock(m_mutex);
    return m_chosen;
}

void SubtitleSet::choose(int index)
{
    {
        const std::lock_guard lock(m_mutex);
        if (index < -1 || index >= static_cast<int>(m_tracks.size()))
            return;
        // Set even when the index stays the same, or is -1: a file beside the media that is read
        // later must not override what was picked.
        m_choiceMade = true;
        if (index == m_chosen)
            return;
        m_chosen = index;
        m_pictureValid = false;
    }
    drawAgain();
}

std::optional<SubtitleSpan> SubtitleSet::eventAt(Microseconds time) const
{
    const Microseconds delay = this->delay();
    const std::lock_guard lock(m_mutex);
    if (m_chosen < 0)
        return std::nullopt;
    // With a delay of 500 ms, the frame at 10 s looks up 9.5 s; an event from 9 s to 11 s is then
    // reported as 9.5 s to 11.5 s.
    auto span = m_tracks[static_cast<std::size_t>(m_chosen)].eventAt(time - delay);
    if (span) {
        span->start += delay;
        span->end += delay;
    }
    return span;
}

std::optional<SubtitleDrawing> SubtitleSet::drawingFor(Microseconds time, VideoSize area)
{
    const std::lock_guard lock(m_drawingMutex);
    const bool current = m_drawn && m_drawn->time == time && m_drawn->area == area &&
                         m_drawnGeneration == m_generation;
    if (!current) {
        const Microseconds delay = this->delay();
        // The delay is read under the lock that setDelay() changes it under, so the shifted time
        // and the delay kept with it always agree.
        m_asked = Asked{time - delay, area, delay};
        askToDraw();
    }
    // May be the drawing of an earlier frame or size, or none yet; its time and area tell the
    // caller which.
    return m_drawn;
}

// Asks once however often the frame is painted before the drawing is done;
// the drawing takes what was asked last.
void SubtitleSet::askToDraw()
{
    if (m_drawPosted)
        return;
    m_drawPosted = true;
    // A weak reference, so that a job still queued does not keep a closed media's subtitles alive;
    // once it runs, the lock holds the set until the drawing is done.
    SubtitleRenderer::process().post([weak = weak_from_this()](AssPainter* painter) {
        if (const auto set = weak.lock())
            set->draw(painter);
    });
}

void SubtitleSet::draw(AssPainter* painter)
{
    Asked asked;
    std::uint64_t generation = 0;
    {
        const std::lock_guard lock(m_drawingMutex);
        // Cleared before drawing, so a request that arrives meanwhile posts a new job instead of
        // being lost.
        m_drawPosted = false;
        if (!m_asked)
            return;
        asked = *m_asked;
        // The generation as drawing starts: if it was 4 and an event raises it to 5 meanwhile, the
        // result is stored as 4 and drawingFor() asks again.
        generation = m_generation;
    }
    std::shared_ptr<const SubtitlePicture> picture;
    {
        const std::lock_guard lock(m_mutex);
        picture = drawChosen(painter, asked.time, asked.area);
    }
    bool showsOtherwise = false;
    {
        const std::lock_guard lock(m_drawingMutex);
        // Comparing pointers is enough, because drawChosen() returns the same object while the
        // picture is unchanged.
        showsOtherwise = !m_drawn || m_drawn->picture != picture;
        m_drawn = SubtitleDrawing{asked.time + asked.delay, asked.area, std::move(picture)};
        m_drawnGeneration = generation;
    }
    // Called with m_drawingMutex released, so the listener may call drawingFor() at once.
    if (showsOtherwise)
        changed();
}

// libass says whether the picture changed since it drew the track last; only
// then is it composed again.
std::shared_ptr<const SubtitlePicture> SubtitleSet::drawChosen(AssPainter* painter,
                                                               Microseconds time, VideoSize area)
{
    if (m_chosen < 0 || area.width <= 0 || area.height <= 0)
        return nullptr;
    const SubtitleTrack& track = m_tracks[static_cast<std::size_t>(m_chosen)];
    const void* shows = &track;
    if (track.isText()) {
        if (!painter)
            return nullptr;
        bool changed = false;
        // Rendered even when the kept picture may still serve, since libass tells of a change only
        // by drawing. The images last until the next render, so they are composed right here.
        const ASS_Image* images =
            painter->render(*track.assTrack(), time, area, m_storedSize, changed);
        if (changed || !m_pictureValid || m_pictureOf != shows || m_pictureArea != area)
            m_picture = composeAssImages(images);
    } else {
        const BitmapEvent* event = track.bitmapAt(time);
        if (!event)
            return nullptr;
        // Within one bitmap event the picture does not change, so the event's address serves as
        // its key; take() drops the picture when events may have moved.
        shows = event;
        if (!m_pictureValid || m_pictureOf != shows || m_pictureArea != area)
            m_picture = composeBitmapEvent(*event, area);
    }
    m_pictureOf = shows;
    m_pictureArea = area;
    m_pictureValid = true;
    return m_picture;
}

void SubtitleSet::drawAgainIfShownIn(Microseconds start, std::optional<Microseconds> end)
{
    const std::lock_guard lock(m_drawingMutex);
    // The end is exclusive: an event from 9 s to 11 s redraws a frame asked for at 9 s but not one
    // at 11 s. Without an end, any frame from the start on is redrawn.
    if (!m_asked || m_asked->time < start || (end && m_asked->time >= *end))
        return;
    ++m_generation;
    askToDraw();
}

void SubtitleSet::drawAgain()
{
    const std::lock_guard lock(m_drawingMutex);
    ++m_generation;
    if (m_asked)
        askToDraw();
}

void SubtitleSet::setDelay(Microseconds delay)
{
    const std::lock_guard lock(m_drawingMutex);
    const Microseconds before{m_delay.exchange(delay.count())};
    if (before == delay)
        return;
    ++m_generation;
    // Going from no delay to 500 ms, a frame at 10 s moves from 10 s to 9.5 s in the events' time;
    // adding the new delay in draw() gives 10 s again.
    if (m_asked) {
        // The frame asked for last, in the events' time as it now stands.
        m_asked->time += before - delay;
        m_asked->delay = delay;
        askToDraw();
    }
}

void SubtitleSet::setChangeListener(std::function<void()> listener)
{
    const std::lock_guard lock(m_listenerMutex);
    m_listener = std::move(listener);
}

void SubtitleSet::changed()
{
    // Held through the call, so once setChangeListener() returns, the former listener is neither
    // running nor called again. The listener itself must not call setChangeListener(), as the
    // mutex is not recursive.
    const std::lock_guard lock(m_listenerMutex);
    if (m_listener)
        m_listener();
}

} // namespace tarnview::media
