#pragma once

#include "media/audio/PlaybackClock.h"
#include "media/device/MediaDevice.h"
#include "media/engine/Demuxer.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace tarnview::media {

// Playing media from a web server waits while its read-ahead refills, as
// peers do: once a decoder finds no packet waiting, the clock stands still
// (the sound goes silent, the picture stays) until the read-ahead holds
// enough again, and the listener hears how full it is meanwhile. Files are
// read far faster than they play and never wait this way.
//
// Threads: the decoding threads call starved(), the demuxer thread update(),
// the command thread stop() with the workers parked; waiting() anywhere.
class WebBuffering {
public:
    // Watches |demuxer|'s queues when |fromWeb|; does nothing otherwise.
    WebBuffering(PlaybackClock& clock, DeviceListener& listener, Demuxer& demuxer, bool fromWeb);

    // After each read while playing: reports how full the read-ahead is, and
    // ends a wait once it holds enough.
    void update(const Demuxer& demuxer);
    // Playing stopped or read to the end: a wait ends with it.
    void stop();
    // Whether the clock stands still for the read-ahead: then nothing else
    // may set it running.
    bool waiting() const { return m_waiting.load(); }

private:
    void starved();
    std::optional<int> figure(double fill); // with m_mutex held
    std::optional<int> endWait();           // with m_mutex held

    PlaybackClock& m_clock;
    DeviceListener& m_listener;
    std::mutex m_mutex;                 // taken briefly; the listener is called without it
    std::atomic<bool> m_waiting{false}; // written under m_mutex
    int m_reported = -1;                // guarded by m_mutex
};

} // namespace tarnview::media
