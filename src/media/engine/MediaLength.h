#pragma once

#include <atomic>
#include <chrono>

namespace tarnview::media {

// The length of the media: the one the file states, or, for a file that
// states none (Matroska written to a pipe, a recording from a browser), the
// end of the latest packet read so far, exact once reading reached the end.
// Written by whichever thread reads the file, read by any.
class MediaLength {
public:
    using Microseconds = std::chrono::microseconds;

    // |stated| is zero when the file states no length.
    explicit MediaLength(Microseconds stated)
        : m_value(stated.count()), m_exact(stated > Microseconds{0})
    {
    }

    Microseconds value() const { return Microseconds{m_value.load()}; }
    bool exact() const { return m_exact.load(); }

    // A packet read ends at |end|.
    void sawUntil(Microseconds end)
    {
        if (m_exact.load())
            return;
        int64_t value = m_value.load();
        while (end.count() > value && !m_value.compare_exchange_weak(value, end.count())) {
        }
    }
    // Reading reached the end of the file: nothing ends later than seen.
    void reachedEnd() { m_exact = true; }

private:
    std::atomic<int64_t> m_value;
    std::atomic<bool> m_exact;
};

} // namespace tarnview::media
