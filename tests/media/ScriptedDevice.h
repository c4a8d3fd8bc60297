#pragma once

#include "media/device/MediaDevice.h"

#include <string>
#include <vector>

namespace tarnview::media::test {

struct ScriptedMedia {
    Milliseconds length{10'000};
    VideoSize video; // 0 by 0: sound only
    Milliseconds frameDuration{40};
};

// A device with the contract's semantics whose time moves only when the test
// says so. Ends and failures are reported from another thread, as a real
// device's threads would.
class ScriptedDevice final : public MediaDevice {
public:
    ScriptedDevice(ScriptedMedia media, DeviceListener& listener)
        : m_media(media), m_listener(listener)
    {
    }

    Milliseconds length() const override { return m_media.length; }
    bool hasVideo() const override { return m_media.video.width > 0; }
    VideoSize naturalSize() const override { return m_media.video; }
    Milliseconds position() const override { return m_position; }
    bool playing() const override { return m_playing; }
    void play() override;
    void halt() override;
    void seek(Milliseconds target) override;
    void step(int frames) override;
    void setVideoSink(VideoSink* sink) override { m_sink = sink; }
    void setVolume(Volume volume) override { m_volume = volume; }
    void setDeinterlace(DeinterlaceMode mode) override;

    // Plays on to the end and reports it.
    void playToEnd();
    // Stops with an error while playing, keeping the place.
    void fail(const std::string& reason);

    VideoSink* sink() const { return m_sink; }
    // The volume set last; a device opens at full volume.
    Volume volume() const { return m_volume; }
    // What the media control asked of the device, one line per call.
    std::vector<std::string> calls;

private:
    void reportFromAnotherThread(bool reachedEnd, MediaError error = {});

    ScriptedMedia m_media;
    DeviceListener& m_listener;
    Milliseconds m_position{0};
    bool m_playing = false;
    VideoSink* m_sink = nullptr;
    Volume m_volume;
};

} // namespace tarnview::media::test
