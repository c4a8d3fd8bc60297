#include "media/engine/CommandQueue.h"

#include <algorithm>

namespace tarnview::media {

namespace {

using namespace std::chrono_literals;

// How long reads go on once a newer command overtakes the one under way,
// which stops at its next picture: longer than a local read and a picture's
// decoding take, since a read broken off loses the place; short against the
// wait for a stalled server (whose reads libavformat polls every 100 ms).
constexpr auto kReadGrace = 250ms;

// Whether |newer| undoes what |current| is doing.
bool overtakes(const CommandQueue::Command& newer, const CommandQueue::Command& current)
{
    if (std::holds_alternative<CommandQueue::Seek>(newer))
        return true;
    return std::holds_alternative<CommandQueue::Play>(current) &&
           (std::holds_alternative<CommandQueue::Halt>(newer) ||
            std::holds_alternative<CommandQueue::Step>(newer));
}

// Whether |command| keeps the device as it was, playing or not, and no seek undoes it.
bool keepsState(const CommandQueue::Command& command)
{
    return std::holds_alternative<CommandQueue::SelectAudio>(command) ||
           std::holds_alternative<CommandQueue::Deinterlace>(command) ||
           std::holds_alternative<CommandQueue::SetSpeed>(command) ||
           std::holds_alternative<CommandQueue::SetAudioDelay>(command);
}

} // namespace

CommandQueue::CommandQueue(InputInterrupt& reads) : m_reads(reads), m_current(Play{}) {}

void CommandQueue::push(Command command)
{
    {
        std::lock_guard lock(m_mutex);
        // Each re-reads the sound from the place: only the newest waiting counts.
        if (std::holds_alternative<SetSpeed>(command))
            std::erase_if(m_waiting, [](const Command& waiting) {
                return std::holds_alternative<SetSpeed>(waiting);
            });
        if (std::holds_alternative<SetAudioDelay>(command))
            std::erase_if(m_waiting, [](const Command& waiting) {
                return std::holds_alternative<SetAudioDelay>(waiting);
            });
        if (const auto* seek = std::get_if<Seek>(&command)) {
            std::erase_if(m_waiting, [](const Command& waiting) { return !keepsState(waiting); });
            m_target = seek->target;
        }
        if (!keepsState(command))
            m_leavesPlaying = std::holds_alternative<Play>(command);
        m_waiting.push_back(command);
        if (m_busy && overtakes(command, m_current))
            m_reads.tripAfter(kReadGrace);
    }
    m_changed.notify_all();
}

std::optional<Milliseconds> CommandQueue::pendingTarget() const
{
    std::lock_guard lock(m_mutex);
    return m_target;
}

std::optional<bool> CommandQueue::pendingPlaying() const
{
    std::lock_guard lock(m_mutex);
    if (!m_busy && m_waiting.empty())
        return std::nullopt;
    return m_leavesPlaying;
}

void CommandQueue::playingEnded()
{
    std::lock_guard lock(m_mutex);
    if (m_waiting.empty())
        m_leavesPlaying = false;
}

bool CommandQueue::waitUntilCarriedOut(Milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout,
                              [&] { return (!m_busy && m_waiting.empty()) || m_shutdown; });
}

std::optional<CommandQueue::Command> CommandQueue::next()
{
    std::unique_lock lock(m_mutex);
    m_busy = false;
    if (m_waiting.empty()) {
        m_target.reset(); // caught up: the device's own place tells from now on
        m_changed.notify_all();
    }
    m_changed.wait(lock, [&] { return !m_waiting.empty() || m_shutdown; });
    if (m_shutdown)
        return std::nullopt;
    m_current = m_waiting.front();
    m_waiting.pop_front();
    m_busy = true;
    armReadsLocked();
    return m_current;
}

bool CommandQueue::overtaken() const
{
    std::lock_guard lock(m_mutex);
    return overtakenLocked();
}

// A seek may wait behind a change of track or of deinterlacing, which a seek
// does not replace.
bool CommandQueue::overtakenLocked() const
{
    return m_shutdown ||
           (m_busy && std::any_of(m_waiting.begin(), m_waiting.end(), [&](const Command& newer) {
                return overtakes(newer, m_current);
            }));
}

void CommandQueue::resumeReads()
{
    std::lock_guard lock(m_mutex);
    armReadsLocked();
}

void CommandQueue::armReadsLocked()
{
    m_reads.reset();
    if (m_shutdown)
        m_reads.trip();
    else if (overtakenLocked())
        m_reads.tripAfter(kReadGrace);
}

void CommandQueue::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_shutdown = true;
        m_reads.trip();
    }
    m_changed.notify_all();
}

} // namespace tarnview::media
