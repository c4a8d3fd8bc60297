#include "media/engine/CommandQueue.h"

namespace tarnview::media {

void CommandQueue::push(Command command)
{
    {
        std::lock_guard lock(m_mutex);
        if (const auto* seek = std::get_if<Seek>(&command)) {
            std::erase_if(m_waiting, [](const Command& waiting) {
                return !std::holds_alternative<SelectAudio>(waiting);
            });
            m_target = seek->target;
        }
        if (!std::holds_alternative<SelectAudio>(command))
            m_leavesPlaying = std::holds_alternative<Play>(command);
        m_waiting.push_back(command);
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
    Command command = m_waiting.front();
    m_waiting.pop_front();
    m_busy = true;
    return command;
}

bool CommandQueue::seekWaiting() const
{
    std::lock_guard lock(m_mutex);
    return m_shutdown || (!m_waiting.empty() && std::holds_alternative<Seek>(m_waiting.front()));
}

void CommandQueue::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_shutdown = true;
    }
    m_changed.notify_all();
}

} // namespace tarnview::media
