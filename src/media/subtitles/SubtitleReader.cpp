/*
 * Starting a reader launches a detached thread that first turns the subtitle files beside the
 * media into tracks of the set, then sleeps until seekingTo leaves a place and hands the packets
 * around it to SubtitleSet::take. Caller and thread share a State that both own, so either may go
 * first. Its mutex guards the place and the busy and stopped flags, while atomics tell a read
 * under way to break off. Stretches read to their end are remembered, so that seeking back into
 * them costs no further read.
 */
#include "media/subtitles/SubtitleReader.h"

#include "media/device/WebAddress.h"
#include "media/subtitles/SubtitleFiles.h"
#include "media/subtitles/SubtitleInput.h"
#include "media/subtitles/SubtitleText.h"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tarnview::media {

namespace {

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

// What cannot be read or holds no subtitles is left out, with a line on
// standard error.
void loadFilesBeside(SubtitleSet& set, const std::filesystem::path& media,
                     const std::atomic<bool>& stop)
{
    ASS_Library* library = SubtitleRenderer::process().library();
    if (!library)
        return;
    for (const SubtitleFile& file : subtitleFilesBeside(media)) {
        if (stop)
            return;
        std::error_code code;
        // On failure file_size returns the largest value there is, which would pass for a huge
        // file; with the test of code such a file goes on to readWhole, which settles whether it
        // can be read.
        if (std::filesystem::file_size(file.path, code) > SubtitleReader::kMaxFileBytes && !code) {
            noteSubtitles(file.path, "too large for a subtitle file; left out");
            continue;
        }
        const std::optional<std::string> bytes = readWhole(file.path);
        if (!bytes) {
            noteSubtitles(file.path, "cannot be read; left out");
            continue;
        }
        auto loaded = loadSubtitleText(*bytes, subtitleFormatOf(file.path),
                                       {file.language, file.path.filename().string()}, *library);
        if (!loaded) {
            noteSubtitles(file.path, "holds no subtitles this player reads; left out");
            continue;
        }
        if (loaded->full)
            noteSubtitles(file.path, "has more subtitles than a track holds at once or in all; "
                                     "the rest are left out");
        set.addFileTrack(std::move(loaded->track));
    }
}

// The stretches of media time read already, joined where they meet.
class ReadSpans {
public:
    // One span must cover the whole stretch; that suffices because add() leaves no two spans that
    // touch.
    bool hold(Microseconds from, Microseconds until) const
    {
        return std::any_of(m_spans.begin(), m_spans.end(), [&](const auto& span) {
            return span.first <= from && until <= span.second;
        });
    }
    // The new stretch grows over each span it overlaps or touches: with 0-9 s and 20-29 s held,
    // adding 9-21 s leaves the single span 0-29 s. Spans already copied stay apart from it, since
    // it grows only by spans that did not meet them.
    void add(Microseconds from, Microseconds until)
    {
        std::vector<std::pair<Microseconds, Microseconds>> joined;
        for (const auto& span : m_spans) {
            if (span.second < from || until < span.first) {
                joined.push_back(span);
            } else {
                from = std::min(from, span.first);
                until = std::max(until, span.second);
            }
        }
        joined.emplace_back(from, until);
        m_spans = std::move(joined);
    }

private:
    std::vector<std::pair<Microseconds, Microseconds>> m_spans;
};

} // namespace

struct SubtitleReader::State {
    explicit State(bool streams) : readsStreams(streams) {}

    const bool readsStreams;
    mutable std::mutex mutex;
    std::condition_variable woken;
    std::optional<Microseconds> place; // guarded by mutex: sought, not yet read
    // Starts true, so that caughtUp() is false until the files beside the media have been gone
    // through.
    bool busy = true;                  // guarded by mutex: reading files or a stretch
    bool stopped = false;              // guarded by mutex
    std::atomic<bool> closing{false};
    // Polled by the reads of the media: closing, or a newer place came.
    std::atomic<bool> cutShort{false};

    void run(const std::shared_ptr<SubtitleSet>& set, const std::filesystem::path& path);
};

void SubtitleReader::State::run(const std::shared_ptr<SubtitleSet>& set,
                                const std::filesystem::path& path)
{
    // A web server lists no folder to look beside the media in.
    if (!isWebAddress(path.string()))
        loadFilesBeside(*set, path, closing);
    // Without subtitle streams the thread ends here. seekingTo() then leaves no place behind, so
    // caughtUp() stays true from now on.
    if (!readsStreams) {
        const std::lock_guard lock(mutex);
        busy = false;
        return;
    }
    std::unique_ptr<SubtitleInput> input; // opened at the first place sought
    ReadSpans read;
    for (;;) {
        Microseconds target{};
        {
            std::unique_lock lock(mutex);
            busy = false;
            // A place sought while the files were still loading is already set, and the wait
            // returns at once.
            woken.wait(lock, [this] { return stopped || place; });
            if (stopped)
                return;
            target = *std::exchange(place, std::nullopt);
            busy = true;
            // Cleared under the lock that took the place: a seek arriving later sets it again and
            // cuts this read, and none can be lost in between.
            cutShort = false;
        }
        // A seek to 60 s reads 52 s to 61 s; one to 3 s reads 0 s to 4 s, as the start is held at
        // zero.
        const Microseconds from = std::max(target - kBefore, Microseconds{0});
        const Microseconds until = target + kAfter;
        if (read.hold(from, until))
            continue;
        if (!input)
            input = SubtitleInput::openFile(path, cutShort);
        // The place is given up, but a later one tries to open the file again.
        if (!input)
            continue;
        const bool whole = input->readSpan(
            from, until,
            [&](const AVStream& stream, AVPacket& packet, Microseconds start,
                Microseconds duration) { set->take(stream.index, packet, start, duration); });
        // A read cut short is not recorded, so a later seek reads the stretch anew; packets it
        // meets again are dropped by SubtitleSet::take.
        if (whole)
            read.add(from, until);
    }
}

SubtitleReader::SubtitleReader(std::shared_ptr<SubtitleSet> set, const std::filesystem::path& path)
    : m_state(std::make_shared<State>(set->hasStreams()))
{
    // The thread holds its own references to the state and the set and a copy of the path, so it
    // can outlast the reader.
    std::thread([state = m_state, set = std::move(set), path] { state->run(set, path); }).detach();
}

// Each flag ends a different wait: stopped the sleep for a place, closing the loop over files,
// cutShort a read of the media.
SubtitleReader::~SubtitleReader()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopped = true;
        m_state->closing = true;
        m_state->cutShort = true;
    }
    m_state->woken.notify_all();
}

void SubtitleReader::seekingTo(Microseconds place)
{
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->stopped || !m_state->readsStreams)
            return;
        // Replaces a place not yet taken up: of several quick seeks, the thread may read around
        // the last alone.
        m_state->place = place;
        m_state->cutShort = true;
    }
    m_state->woken.notify_all();
}

bool SubtitleReader::caughtUp() const
{
    const std::lock_guard lock(m_state->mutex);
    // Both are needed: just after a seek the thread may not have woken, so busy is still false
    // while the place waits.
    return !m_state->busy && !m_state->place;
}

} // namespace tarnview::media
