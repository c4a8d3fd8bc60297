#include "media/engine/SoundFeed.h"

#include <algorithm>

namespace tarnview::media {

namespace {

using namespace std::chrono_literals;

// Audio decoded ahead of the output.
constexpr Microseconds kRingLength = 500ms;
// Resuming may drop this much sound rather than seek the demuxer again.
constexpr Microseconds kResumeSlack = 100ms;
// How long the audio thread with a full ring sleeps before it looks again:
// short against what the ring holds, long enough to cost nothing.
constexpr Microseconds kFullRingPoll = 40ms;

} // namespace

SoundFeed::SoundFeed(std::unique_ptr<AudioDecoder> decoder, Demuxer& demuxer)
    : m_decoder(std::move(decoder)), m_demuxer(demuxer),
      m_ring(m_decoder->channels(), m_decoder->sampleRate(),
             static_cast<std::size_t>(kRingLength.count() * m_decoder->sampleRate() / 1'000'000))
{
}

bool SoundFeed::feed(ThreadGate& gate)
{
    if (!m_chunks.empty()) {
        const bool whole = m_placer.place(m_chunks.front());
        m_takenUntil = std::max(m_takenUntil, m_placer.end());
        if (whole)
            m_chunks.pop_front();
        else
            gate.sleepFor(kFullRingPoll); // the ring is full: wait for the output to drain it
        return false;
    }
    if (m_inputEnded) {
        if (!m_ring.frontTime())
            return true;
        gate.sleepFor(kFullRingPoll);
        return false;
    }
    std::vector<AudioDecoder::Chunk> chunks;
    auto popped = m_demuxer.audioPackets().pop(PacketQueue::Wait::Blocking);
    switch (popped.status) {
    case PacketQueue::PopStatus::Packet:
        m_decoder->decode(popped.packet.get(), chunks);
        break;
    case PacketQueue::PopStatus::EndOfStream:
        m_decoder->decode(nullptr, chunks);
        m_inputEnded = true;
        break;
    case PacketQueue::PopStatus::Empty:
    case PacketQueue::PopStatus::Interrupted:
        return false;
    }
    for (auto& chunk : chunks) {
        chunk.time += m_delay;
        m_stretch.add(std::move(chunk), m_chunks);
    }
    if (m_inputEnded)
        m_stretch.finish(m_chunks);
    return false;
}

bool SoundFeed::playTrack(int track, const std::filesystem::path& path)
{
    MediaFile& file = m_demuxer.file();
    const int before = file.audioTrack();
    if (!file.chooseAudioTrack(track))
        return false;
    auto decoder = AudioDecoder::open(file, path, {{m_ring.channels(), m_ring.sampleRate()}});
    if (std::holds_alternative<MediaError>(decoder)) {
        file.chooseAudioTrack(before);
        return false;
    }
    m_decoder = std::move(std::get<std::unique_ptr<AudioDecoder>>(decoder));
    m_mustReset = true;
    return true;
}

void SoundFeed::setSpeed(double speed)
{
    m_stretch.setSpeed(speed);
    m_mustReset = true;
}

void SoundFeed::setDelay(Microseconds delay)
{
    m_delay = delay;
    m_mustReset = true;
}

void SoundFeed::settleAt(Microseconds time)
{
    if (m_mustReset) {
        m_decoder->flush();
        m_stretch.reset();
        m_ring.clear();
        m_ring.setSpeed(m_stretch.speed());
        m_chunks.clear();
        m_inputEnded = false;
        m_mustReset = false;
        m_takenUntil = time;
    }
    m_takenUntil = std::max(m_takenUntil, time);
    m_ring.dropBefore(time); // decoded sound before |time| is dropped as it is placed
    // The decoder must not join the sound on both sides of a hole.
    const MediaFile& file = m_demuxer.file();
    if (m_demuxer.audioPackets().dropEndingBefore(
            file.streamTime(file.audioStream(), time - m_delay))) {
        m_decoder->flush();
        m_stretch.reset();
    }
    if (const auto end = m_ring.endTime())
        m_placer.continueAt(*end);
    else
        m_placer.restartAt(time);
}

bool SoundFeed::canResumeAt(Microseconds time) const
{
    return m_ring.frontTime().value_or(m_takenUntil) <= time + kResumeSlack;
}

} // namespace tarnview::media
