#pragma once

#include "media/engine/MediaFile.h"
#include "media/engine/MediaLength.h"
#include "media/engine/PacketQueue.h"
#include "media/subtitles/SubtitlePacketSink.h"

#include <optional>

namespace tarnview::media {

// Reads the file's packets into one queue per stream played, and keeps what
// reading learns: the length of a file that states none, and whether the
// file ended early. While playing only the demuxer thread reads, ahead of the
// decoders; while the workers are parked the command thread reads on
// demand, as does the video thread when it decodes ahead alone.
class Demuxer {
public:
    Demuxer(const std::filesystem::path& path, MediaFile file);

    MediaFile& file() { return m_file; }
    const MediaFile& file() const { return m_file; }
    const MediaLength& length() const { return m_length; }
    PacketQueue& videoPackets() { return m_videoPackets; }
    PacketQueue& audioPackets() { return m_audioPackets; }

    // Which streams are played: the packets of the others are not read.
    void useStreams(bool video, bool audio);

    // Hands the packets of the subtitle streams to |sink| as reading meets
    // them; nullptr leaves them unread. Before reading goes on elsewhere.
    void passSubtitles(SubtitlePacketSink* sink);

    // Reads the next packet into its queue. A read that fails before the end
    // of the file ends nothing: it returns the failure, and the caller decides.
    // A read that the file's interrupt broke off is no failure: it loses the
    // place instead, and nothing more is read until seek().
    std::optional<MediaError> readPacket();
    // The next video packet, reading the file itself; a failure to read ends
    // the input, so that positioning shows what could be read. Interrupted
    // once the place is lost.
    PacketQueue::Popped videoPacketNow();
    // Where reading stands is unknown (a read or a seek was broken off):
    // reading goes on only from a seek.
    bool placeLost() const { return m_placeLost; }
    // Holds enough for now: the demuxer thread rests.
    bool hasReadAhead() const;
    // How near the read-ahead is to enough: 0 while a stream played has no
    // packet waiting, 1 once it holds enough or reading reached the end.
    double readAheadFill() const;
    bool ended() const { return m_ended; }

    // Moves reading to the keyframe at or before |target| of |stream|, or
    // to the start of the file; true for the start. The queues are emptied.
    bool seek(const AVStream* stream, Microseconds target);
    // Releases (or no longer releases) a thread waiting for packets.
    void interrupt(bool interrupted);

private:
    void endInput();
    void passSubtitle(const AVStream& stream, AVPacket& packet);
    // A time stamp far outside the file's span, which is damage.
    bool isDamagedTime(Microseconds time) const;
    bool statesItsSpan() const;
    int64_t readAheadOf(const AVStream* stream) const;
    bool endsBeforeItsLength() const;

    const std::filesystem::path m_path;
    MediaFile m_file;
    MediaLength m_length;
    PacketQueue m_videoPackets;
    PacketQueue m_audioPackets;
    bool m_readsVideo = false;
    bool m_readsAudio = false;
    SubtitlePacketSink* m_subtitles = nullptr;
    bool m_ended = false;
    bool m_placeLost = false;
    Microseconds m_lastRead{};     // time of the packet read last, damaged times left out
    Microseconds m_previousTime{}; // time stamp of the packet read last, whatever it says
};

} // namespace tarnview::media
