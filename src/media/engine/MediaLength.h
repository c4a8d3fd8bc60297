#pragma once

#include "media/device/HeaderLimits.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace tarnview::media {

// The length of the media: the one the file states, or, for a file that
// states none (Matroska written to a pipe, a recording from a browser), the
// end of the latest packet read so far, exact once reading reached the end.
// Never more than a device plays (kMaxMediaLength). Written by whichever
// thread reads the file, read by any.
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
        const int64_t until = std::min(end.count(), kMaxMediaMicroseconds);
        int64_t value = m_value.load();
        while (until > value && !m_value.compare_exchange_weak(value, until)) {
        }
    }
    // Reading reached the end of the file: nothing ends later than seen.
    void reachedEnd() { m_exact = true; }

private:
    std::atomic<int64_t> m_value;
    std::atomic<bool> m_exact;
};

} // namespace tarnview::media
