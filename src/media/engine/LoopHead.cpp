/*
 * Keeps a second decoder standing at the start of a loop, so that the jump back takes over its
 * state instead of decoding up to there. prepare() records the start wanted and wakes the thread
 * in run(), which decodes with the mutex released and then publishes the result in m_ready. take()
 * exchanges the decoder states and clears m_ready, which sets the thread going again for the next
 * jump. m_requests moves on with a new start or a take, and a result decoded for an older count is
 * dropped.
 */
#include "media/engine/LoopHead.h"

namespace tarnview::media {

namespace {

// The head keeps no pictures beyond the one it stands at: its cache only
// serves its own positioning.
constexpr std::size_t kHeadCacheFrames = 4;
constexpr std::size_t kHeadCacheBytes = 64 * 1024 * 1024;

} // namespace

bool LoopHead::Streams::operator==(const Streams& other) const
{
    // av_cmp_q compares by value, so 1/1000 and 2/2000 count as the same time base.
    return count == other.count && videoIndex == other.videoIndex && codec == other.codec &&
           width == other.width && height == other.height &&
           av_cmp_q(timeBase, other.timeBase) == 0 && length == other.length &&
           frameDuration == other.frameDuration;
}

LoopHead::Streams LoopHead::streamsOf(const MediaFile& file, const VideoDecoder& decoder)
{
    const AVStream* video = file.videoStream();
    return {file.format()->nb_streams,
            video->index,
            video->codecpar->codec_id,
            video->codecpar->width,
            video->codecpar->height,
            video->time_base,
            file.length(),
            decoder.frameDuration()};
}

std::unique_ptr<LoopHead> LoopHead::forMedia(const std::filesystem::path& path,
                                             const MediaFile& played, const VideoDecoder& decoder)
{
    // The second opening has only the path to go by, which does not lead back to a custom input.
    if (played.fromWeb() || (played.format()->flags & AVFMT_FLAG_CUSTOM_IO) != 0)
        return nullptr;
    return std::unique_ptr<LoopHead>(new LoopHead(path, streamsOf(played, decoder)));
}

LoopHead::Decoding::Decoding(const std::filesystem::path& path, MediaFile file)
    : demuxer(path, std::move(file)), cache(kHeadCacheFrames, kHeadCacheBytes)
{
    demuxer.useStreams(true, false);
}

LoopHead::~LoopHead()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        if (m_decoding)
            m_decoding->demuxer.file().interrupt().trip();
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LoopHead::prepare(std::optional<Microseconds> start)
{
    {
        std::lock_guard lock(m_mutex);
        // Asking again for the same start keeps the picture already decoded or under way.
        if (m_unusable || m_wanted == start)
            return;
        m_wanted = start;
        m_ready.reset();
        // The stop check given to the positioner sees the count move on and ends decoding for the
        // old start.
        ++m_requests;
        if (!m_thread.joinable() && start)
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

std::optional<LoopHead::Taken> LoopHead::take(Microseconds start, VideoDecoder& decoder)
{
    std::lock_guard lock(m_mutex);
    // While m_busy is set the decoder belongs to the head's thread, so the jump goes without the
    // picture rather than wait for it.
    if (m_busy || !m_ready || m_ready->start != start)
        return std::nullopt;
    std::optional<Taken> taken;
    if (m_ready->mode == decoder.deinterlace()) {
        taken = Taken{m_ready->frame, m_ready->until};
        decoder.exchangeState(*m_decoding->decoder);
    }
    // Decoded again for the next jump, or in the mode the engine uses now.
    m_ready.reset();
    ++m_requests;
    // m_wanted is still set, so with m_ready empty the wait in run() passes and the same start is
    // decoded again.
    m_changed.notify_all();
    return taken;
}

void LoopHead::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_closing.load() || (m_wanted && !m_ready); });
        if (m_closing)
            return;
        const Microseconds start = *m_wanted;
        // Noted before the mutex is released, so that a prepare() from here on makes the two
        // counts differ.
        m_serving = m_requests.load();
        m_busy = true;
        if (!m_decoding) {
            // Opening reads the file, so prepare() and take() must be able to get the mutex
            // meanwhile; the result is stored only once it is held again.
            lock.unlock();
            auto opened = openAgain();
            lock.lock();
            m_decoding = std::move(opened);
        }
        lock.unlock();
        std::optional<Ready> ready;
        if (m_decoding)
            ready = decodeHead(start);
        lock.lock();
        m_busy = false;
        if (!m_decoding) {
            m_unusable = true;
            m_wanted.reset();
        } else if (m_serving.load() == m_requests.load()) {
            // If m_serving is 3 and a prepare() has raised m_requests to 4, this is skipped:
            // m_wanted holds the newer start and the loop decodes that.
            m_ready = std::move(ready);
            if (!m_ready)
                m_wanted.reset(); // it cannot be decoded: the jump seeks as before
        }
        m_changed.notify_all();
    }
}

bool LoopHead::waitUntilPrepared(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(
        lock, timeout, [this] { return m_closing.load() || (!m_busy && (!m_wanted || m_ready)); });
}

std::unique_ptr<LoopHead::Decoding> LoopHead::openAgain() const
{
    auto file = MediaFile::open(m_path);
    if (!std::holds_alternative<MediaFile>(file) || !std::get<MediaFile>(file).videoStream())
        return nullptr;
    auto decoding = std::make_unique<Decoding>(m_path, std::move(std::get<MediaFile>(file)));
    auto decoder = VideoDecoder::open(decoding->demuxer.file(), decoding->cache, m_path);
    if (!std::holds_alternative<std::unique_ptr<VideoDecoder>>(decoder))
        return nullptr;
    decoding->decoder = std::move(std::get<std::unique_ptr<VideoDecoder>>(decoder));
    // The file at the path may have been replaced since the engine opened it, and a state from
    // other streams must not reach the engine's decoder.
    if (!(streamsOf(decoding->demuxer.file(), *decoding->decoder) == m_streams))
        return nullptr;
    decoding->positioner = std::make_unique<Positioner>(
        decoding->demuxer, decoding->cache, decoding->decoder.get(), nullptr,
        [this] { return m_closing.load() || m_requests.load() != m_serving.load(); });
    return decoding;
}

// A fresh seek every time: the state it holds may have come from the
// engine's demuxer.
std::optional<LoopHead::Ready> LoopHead::decodeHead(Microseconds start)
{
    VideoDecoder& decoder = *m_decoding->decoder;
    const DeinterlaceMode mode = m_deinterlace.load();
    decoder.setDeinterlace(mode);
    decoder.flush(false);
    // A picture answered from the cache would leave the decoder standing somewhere else, so the
    // cache is emptied first.
    m_decoding->cache.dropBefore(Microseconds::max());
    const FramePtr frame = m_decoding->positioner->frameAt(start, m_unwatched);
    const auto until = decoder.lastPacket();
    // Without its place in the file the engine's demuxer could not find the
    // packet again.
    if (!frame || !until || until->position < 0 || decoder.previous() != frame ||
        m_decoding->demuxer.placeLost() || m_serving.load() != m_requests.load())
        return std::nullopt;
    return Ready{start, mode, frame, *until};
}

} // namespace tarnview::media
