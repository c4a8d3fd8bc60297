#pragma once

#include "media/engine/FfmpegHandles.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace tarnview::media {

// Compressed packets of one stream on their way from the demuxer to a
// decoder. Pushing never blocks (the demuxer asks enough() first); popping
// may wait, and interrupt() releases a waiting consumer so that its thread
// can park.
class PacketQueue {
public:
    enum class PopStatus { Packet, Empty, EndOfStream, Interrupted };
    struct Popped {
        PopStatus status = PopStatus::Empty;
        PacketPtr packet;
    };
    enum class Wait { Blocking, NonBlocking };

    void push(PacketPtr packet);
    // No more packets will come until clear().
    void pushEndOfStream();
    Popped pop(Wait wait);
    void clear();
    // Drops packets that end at or before |timestamp| (stream time base);
    // true when it dropped any.
    bool dropEndingBefore(int64_t timestamp);

    // Holds at least |duration| (stream time base) or |bytes| of data.
    bool enough(int64_t duration, std::size_t bytes) const;
    // How near it is to enough(): 0 without a packet, 1 at enough or the end.
    double fill(int64_t duration, std::size_t bytes) const;
    std::size_t bytes() const;

    void interrupt(bool interrupted);

    // Called, without the queue's lock, when a blocking pop finds no packet
    // and has to wait for the next: playing starves. Set before any thread
    // pops.
    void setOnStarved(std::function<void()> onStarved) { m_onStarved = std::move(onStarved); }

private:
    std::function<void()> m_onStarved;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<PacketPtr> m_packets; // guarded by m_mutex
    std::size_t m_bytes = 0;         // guarded by m_mutex
    int64_t m_duration = 0;          // guarded by m_mutex
    bool m_endOfStream = false;      // guarded by m_mutex
    bool m_interrupted = false;      // guarded by m_mutex
};

} // namespace tarnview::media
