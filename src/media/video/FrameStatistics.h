#pragma once

#include <atomic>
#include <cstdint>

namespace tarnview::media {

// Counts, for the whole process, the pictures the video surfaces put on the
// screen and those that never got there (passed over by a late engine or
// replaced before they were drawn). With TARNVIEW_FRAME_STATS naming a file,
// the counts are written there when the program ends, as one line:
// "frames shown N dropped M". Any thread.
class FrameStatistics {
public:
    struct Counts {
        std::uint64_t shown = 0;
        std::uint64_t dropped = 0;
    };

    static void frameShown();
    static void frameDropped();
    static Counts counts();

private:
    FrameStatistics() = default;
    ~FrameStatistics();
    static FrameStatistics& instance();

    std::atomic<std::uint64_t> m_shown{0};
    std::atomic<std::uint64_t> m_dropped{0};
};

} // namespace tarnview::media
