/*
 * Holds the loop settings behind one mutex, so that workers read a stretch whole while the
 * controlling thread changes it. jumpBack() picks the start from them and passes it to the
 * callback.
 */
#include "media/engine/LoopWatch.h"

namespace tarnview::media {

void LoopWatch::setSpan(std::optional<LoopSpan> span)
{
    std::lock_guard lock(m_mutex);
    // A stretch from 5000 to 5000 ms, or one starting below zero, clears the loop.
    m_span =
        span && span->start >= Milliseconds{0} && span->start < span->end ? span : std::nullopt;
}

std::optional<LoopSpan> LoopWatch::span() const
{
    std::lock_guard lock(m_mutex);
    return m_span;
}

void LoopWatch::setWholeFile(bool on)
{
    std::lock_guard lock(m_mutex);
    m_wholeFile = on;
}

bool LoopWatch::wholeFile() const
{
    std::lock_guard lock(m_mutex);
    return m_wholeFile;
}

std::optional<LoopWatch::Microseconds> LoopWatch::end() const
{
    std::lock_guard lock(m_mutex);
    if (!m_span)
        return std::nullopt;
    return Microseconds{m_span->end};
}

// A stretch is looped before the whole file: it lies inside it.
bool LoopWatch::jumpBack(bool atMediaEnd) const
{
    std::optional<Milliseconds> start;
    {
        std::lock_guard lock(m_mutex);
        if (m_span)
            start = m_span->start;
        else if (m_wholeFile && atMediaEnd)
            start = Milliseconds{0};
    }
    if (!start)
        return false;
    // Called with the mutex released, so the callback never runs under it.
    m_jump(*start);
    return true;
}

} // namespace tarnview::media
