#pragma once

// The contract between TMediaPlayer and the devices that play media for it:
// the FFmpeg engine for everything FFmpeg can play, and the MIDI sequencer.
// Header only and free of Qt, so that the engine and its tests build without it.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarnview::media {

using Milliseconds = std::chrono::milliseconds;

enum class MediaErrorKind {
    MissingFile,      // the path names nothing
    NotAFile,         // the path names a folder or a special file
    EmptyFile,        // zero bytes
    UnknownFormat,    // no demuxer recognises the content
    NoPlayableStream, // neither audio nor video that can be played
    UnsupportedCodec, // a stream whose codec has no decoder here
    CorruptData,      // truncated or damaged data
    NetworkFailure,   // a web server that refuses, a name that does not resolve, a lost connection
    DeviceFailure,    // anything else the libraries report
};

struct MediaError {
    MediaErrorKind kind = MediaErrorKind::DeviceFailure;
    std::filesystem::path path;
    std::string reason; // lower case, no final full stop: "no decoder for 'theora'"

    // The text users see: "/home/ann/a.ogv: no decoder for 'theora'".
    std::string text() const { return path.string() + ": " + reason; }
};

template <class T> using Result = std::variant<T, MediaError>;

struct VideoSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const VideoSize&, const VideoSize&) = default;
};

// One stream of a kind a user chooses among: an audio or a subtitle track.
struct MediaTrack {
    std::string language; // as tagged ("eng"), empty when untagged
    std::string title;    // the track's own name; for a file beside the video, its name
    bool isDefault = false;
    bool forced = false;
    friend bool operator==(const MediaTrack&, const MediaTrack&) = default;
};

// How loud the sound plays: 0 to 100 percent of its own level, or muted.
struct Volume {
    int percent = 100;
    bool muted = false;
    friend bool operator==(const Volume&, const Volume&) = default;
};

// What the file's own tags say; empty where they say nothing.
struct MediaTags {
    std::string title;
    std::string artist;
    std::string album;
};

// Which pictures are deinterlaced: those flagged interlaced, every one, or
// none.
enum class DeinterlaceMode { Auto, On, Off };
// A chapter of the media: where it starts (the first moment of it, rounded
// up to a millisecond so that a seek there shows its first frame) and its
// title, empty when the file names none.
struct MediaChapter {
    Milliseconds start{};
    std::string title;
    friend bool operator==(const MediaChapter&, const MediaChapter&) = default;
};

struct VideoFrame;    // a decoded picture: media/device/VideoFrame.h
class SubtitleSource; // media/device/SubtitleSource.h

// Receives the pictures a device shows. Called on device threads; an
// implementation only stores the frame and schedules a repaint.
class VideoSink {
public:
    virtual ~VideoSink() = default;
    virtual void showFrame(std::shared_ptr<const VideoFrame> frame) = 0;
    // A frame the device decoded but passed over, being late for it.
    virtual void frameDropped() {}
    // Whether the frame given last has reached the screen (true when nothing
    // will draw it). Playing waits a moment for it, so that a window still
    // being mapped does not miss the first frames.
    virtual bool pictureOnScreen() const { return true; }
};

// Hears what happens on a device's own threads. Called on those threads; an
// implementation only queues (TMediaPlayer posts a call to the GUI thread)
// and never calls back into the device.
class DeviceListener {
public:
    virtual ~DeviceListener() = default;
    // Playing reached the end of the media; the device stands at the end and
    // no longer plays.
    virtual void deviceReachedEnd() = 0;
    // Playing had to stop (damaged data past the point that opened fine, a
    // lost output); the device no longer plays and keeps its place.
    virtual void deviceFailed(MediaError error) = 0;
    // Playing waits for media read from a web server: |percent| (0 to 99)
    // of what it reads ahead before it goes on is there; reported as the
    // figure changes. 100 once playing goes on, or stops waiting.
    virtual void deviceBuffering(int /*percent*/) {}
};

// A stretch of the media that plays over and over: from |start| up to, not
// including, |end|.
struct LoopSpan {
    Milliseconds start{};
    Milliseconds end{};
    friend bool operator==(const LoopSpan&, const LoopSpan&) = default;
};

// The speeds a device plays at: a quarter of the media's own pace to four times it.
constexpr double kSlowestSpeed = 0.25;
constexpr double kFastestSpeed = 4.0;

struct DeviceOptions {
    // Play audio to a silent output that keeps real time, as when the machine
    // has no audio device; benchmarks and tests use it.
    bool silentAudio = false;
    // Only the pictures, with a small cache: no sound and no subtitles are
    // read. A second opening of a file that shows a picture of another place
    // (the preview over the seek bar) uses it.
    bool picturesOnly = false;
};

// A media file opened for playing. Every call comes from one thread (the GUI
// thread in the player); only the listener and the sink are called elsewhere.
// No call waits for a decoder: a command may return before it is carried out,
// and the device then carries out the commands in the order given. What
// position() and playing() answer reflects every command given, at once.
class MediaDevice {
public:
    virtual ~MediaDevice() = default;

    virtual Milliseconds length() const = 0;
    virtual bool hasVideo() const = 0;
    // The display size (sample aspect ratio applied); 0 by 0 without video.
    virtual VideoSize naturalSize() const = 0;

    // The current place: the target of a seek still being carried out, the
    // clock while playing, otherwise the last target or shown frame. Never
    // blocks on a decoder.
    virtual Milliseconds position() const = 0;
    // True from play() on, until halted or playing ends.
    virtual bool playing() const = 0;

    // Plays from the current place (the exact target of a seek given before
    // it, once reached); at the end, it reports the end at once.
    virtual void play() = 0;
    // Stops advancing and keeps the place and the picture.
    virtual void halt() = 0;
    // Exact seek, clamped to 0..length(); leaves the device not playing. On
    // return position() is the target; the sink gets the frame on screen at
    // that time (the last one whose time is at or before the target) once it
    // is decoded. A newer seek replaces one not yet reached; meanwhile the
    // sink may get pictures on the way to it (a keyframe, a frame decoded
    // toward the target).
    virtual void seek(Milliseconds target) = 0;
    // Moves |frames| frames forward (positive) or back (negative) from the
    // frame shown once the commands before it are carried out (a seek's
    // exact frame); leaves the device not playing; does nothing without video.
    virtual void step(int frames) = 0;

    // Which pictures are deinterlaced from now on, playing or not; the picture
    // shown while halted is shown again as the mode makes it. A device opens
    // in DeinterlaceMode::Auto; one without video ignores it.
    virtual void setDeinterlace(DeinterlaceMode /*mode*/) {}

    // Where pictures go; nullptr for nowhere. A new sink gets the current
    // picture at once.
    virtual void setVideoSink(VideoSink* sink) = 0;

    // Applies to the sound the output takes from now on, whether playing
    // or not; a device opens at full volume.
    virtual void setVolume(Volume /*volume*/) {}

    virtual MediaTags tags() const { return {}; }
    // In order of their starts, each within 0..length(); none for media
    // without chapters.
    virtual std::vector<MediaChapter> chapters() const { return {}; }

    // How fast playing goes: 1 is the media's own pace, 2 twice as fast, with
    // the sound's pitch kept; clamped to kSlowestSpeed..kFastestSpeed. Playing
    // or not, the device goes on as it was, at the same place; seeks, steps
    // and track changes keep the speed. A device opens at 1; one that cannot
    // change its pace keeps 1.
    virtual void setSpeed(double /*speed*/) {}
    virtual double speed() const { return 1.0; }

    // How much later than the picture the sound plays (earlier when
    // negative); applies at once, playing or not, and lasts through seeks.
    // A device opens with none; one that cannot move its sound keeps none.
    virtual void setAudioDelay(Milliseconds /*delay*/) {}
    virtual Milliseconds audioDelay() const { return Milliseconds{0}; }
    // The same for the subtitles' events.
    virtual void setSubtitleDelay(Milliseconds /*delay*/) {}
    virtual Milliseconds subtitleDelay() const { return Milliseconds{0}; }

    // Playing that reaches the span's end (or the media's, when that comes
    // first) goes on from its start, landing on the frame on screen there
    // as a seek does, without reporting an end; none stops looping. A span
    // whose start is not before its end is none. Without a span, playing
    // the whole file over and over when |on|. Each file opens looping
    // nothing; a device that cannot loop keeps it so.
    virtual void setLoop(std::optional<LoopSpan> /*span*/) {}
    virtual std::optional<LoopSpan> loop() const { return std::nullopt; }
    // A loop is to start at |start| once its end is known (the user marked
    // one end so far): the device may get ready for the jump back to it.
    virtual void prepareLoopStart(Milliseconds /*start*/) {}
    virtual void setLoopFile(bool /*on*/) {}
    virtual bool loopsFile() const { return false; }

    // Tracks are listed in the file's order and chosen by their index in the
    // list; an index out of range is ignored. A device without tracks of a
    // kind lists none and answers -1.
    virtual std::vector<MediaTrack> audioTracks() const { return {}; }
    virtual int audioTrack() const { return -1; }
    // Keeps the place; while playing, the new track plays in sync at once.
    virtual void selectAudioTrack(int /*index*/) {}

    // Embedded tracks first, then the files beside the media. -1: none shown.
    virtual std::vector<MediaTrack> subtitleTracks() const { return {}; }
    virtual int subtitleTrack() const { return -1; }
    // -1 shows none.
    virtual void selectSubtitleTrack(int /*index*/) {}
    // What the video surface draws over the picture; nullptr without subtitles.
    virtual std::shared_ptr<SubtitleSource> subtitles() const { return nullptr; }
};

} // namespace tarnview::media
