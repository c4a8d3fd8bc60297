/*
 * Encodes Standard MIDI Files in memory without checking them, so malformed events go in as given.
 * TrackBytes gathers events, chunk() puts the track's tag and length before them, and midiFile()
 * joins the header and the chunks. writeFile() and TempFolder put the bytes on disk for tests that
 * need a path.
 */
#include "MidiBytes.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tarnview::media::test {

namespace {

void append(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void appendBigEndian(Bytes& bytes, uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

// Seven bits a byte, built from the low end: 480 gives 0x60, then 3 with the top bit set goes in
// front, so 0x83 0x60. Zero still gives one byte.
Bytes quantity(uint32_t value)
{
    Bytes bytes{static_cast<uint8_t>(value & 0x7F)};
    while (value >>= 7)
        bytes.insert(bytes.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    return bytes;
}

TrackBytes& TrackBytes::event(uint32_t delta, std::initializer_list<uint8_t> bytes)
{
    append(m_events, quantity(delta));
    m_events.insert(m_events.end(), bytes);
    return *this;
}

TrackBytes& TrackBytes::tempo(uint32_t delta, uint32_t microsecondsPerQuarter)
{
    return event(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(microsecondsPerQuarter >> 16),
                         static_cast<uint8_t>(microsecondsPerQuarter >> 8),
                         static_cast<uint8_t>(microsecondsPerQuarter)});
}

TrackBytes& TrackBytes::end(uint32_t delta)
{
    return event(delta, {0xFF, 0x2F, 0x00});
}

Bytes TrackBytes::chunk() const
{
    Bytes bytes{'M', 'T', 'r', 'k'};
    appendBigEndian(bytes, static_cast<uint32_t>(m_events.size()), 4);
    append(bytes, m_events);
    return bytes;
}

Bytes header(uint16_t format, uint16_t tracks, uint16_t division)
{
    Bytes bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    appendBigEndian(bytes, format, 2);
    appendBigEndian(bytes, tracks, 2);
    appendBigEndian(bytes, division, 2);
    return bytes;
}

Bytes midiFile(uint16_t format, uint16_t division, const std::vector<TrackBytes>& tracks)
{
    Bytes bytes = header(format, static_cast<uint16_t>(tracks.size()), division);
    for (const TrackBytes& track : tracks)
        append(bytes, track.chunk());
    return bytes;
}

std::filesystem::path writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

TempFolder::TempFolder()
{
    // mkdtemp replaces the X's in place, so it needs a string it may write to.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnview-midi-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace tarnview::media::test
