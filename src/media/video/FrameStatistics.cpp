/*
 * Keeps two process-wide counters in a single object and writes them out when that object is
 * destroyed at exit. The counting calls and the reader all reach it through instance.
 */
#include "media/video/FrameStatistics.h"

#include <cstdio>
#include <cstdlib>

namespace tarnview::media {

FrameStatistics& FrameStatistics::instance()
{
    // Built on the first call, so the destructor and its report run only if something has used the
    // counters before exit.
    static FrameStatistics statistics;
    return statistics;
}

FrameStatistics::~FrameStatistics()
{
    const char* path = std::getenv("TARNVIEW_FRAME_STATS");
    if (!path || !*path)
        return;
    std::FILE* out = std::fopen(path, "w");
    if (!out) {
        std::fprintf(stderr, "tarnview: cannot write the frame counts to %s\n", path);
        return;
    }
    std::fprintf(out, "frames shown %llu dropped %llu\n",
                 static_cast<unsigned long long>(m_shown.load()),
                 static_cast<unsigned long long>(m_dropped.load()));
    std::fclose(out);
}

void FrameStatistics::frameShown()
{
    // Relaxed order is enough because no other data depends on the counter.
    instance().m_shown.fetch_add(1, std::memory_order_relaxed);
}

void FrameStatistics::frameDropped()
{
    instance().m_dropped.fetch_add(1, std::memory_order_relaxed);
}

FrameStatistics::Counts FrameStatistics::counts()
{
    const FrameStatistics& statistics = instance();
    return {statistics.m_shown.load(), statistics.m_dropped.load()};
}

} // namespace tarnview::media
