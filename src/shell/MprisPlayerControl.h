#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tarnview::shell {

// The player as a desktop media controller sees it. The MPRIS service reads
// and drives it on the GUI thread only; a command that fails raises an
// exception, after the player has reported the failure its own way.
class MprisPlayerControl {
public:
    enum class Status { Stopped, Playing, Paused };

    // What the open file's own tags say; empty where they say nothing.
    struct Tags {
        std::string title;
        std::string artist;
        std::string album;
    };

    virtual ~MprisPlayerControl() = default;

    // Whether a file is open; without one the transport commands do nothing.
    virtual bool hasMedia() const = 0;
    virtual Status status() const = 0;
    virtual std::chrono::milliseconds position() const = 0;
    virtual std::chrono::milliseconds length() const = 0;
    // The open file's path as the player was given it, or the web address
    // it plays from; empty without one.
    virtual std::string filePath() const = 0;
    // The URI schemes openFile() takes: "file" (as a path) and those of the
    // web addresses the player plays (as the address).
    virtual std::vector<std::string> uriSchemes() const = 0;
    virtual Tags tags() const = 0;
    // How fast the place moves while playing: 1.0 at the media's own pace,
    // 0.25 in slow motion, or the speed the user chose.
    virtual double rate() const = 0;
    // Plays at |rate| (0.25 to 4.0) with the pitch kept.
    virtual void setRate(double rate) = 0;
    // Whether each file plays again after its end.
    virtual bool loopsTrack() const = 0;
    virtual void setLoopsTrack(bool on) = 0;
    // The sound's volume, 0.0 (silent or muted) to 1.0 (full).
    virtual double volume() const = 0;
    // Sets the volume (clamped to 0.0 to 1.0) and ends a mute.
    virtual void setVolume(double volume) = 0;

    virtual void playPause() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Moves to a place inside the media, as the user's seek bar would.
    virtual void seekTo(std::chrono::milliseconds position) = 0;
    virtual void openFile(const std::string& path) = 0;
    // The next or previous file, where there is one.
    virtual bool canGoNext() const = 0;
    virtual bool canGoPrevious() const = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    virtual void raise() = 0;
    virtual void quit() = 0;
};

} // namespace tarnview::shell
