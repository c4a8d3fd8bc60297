#pragma once

// Standard MIDI Files written byte by byte, so that each test shows the file
// it plays.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <vector>

namespace tarnview::media::test {

using Bytes = std::vector<uint8_t>;

// The events of one track: each is a delta time then its bytes as written.
class TrackBytes {
public:
    TrackBytes& event(uint32_t delta, std::initializer_list<uint8_t> bytes);
    TrackBytes& tempo(uint32_t delta, uint32_t microsecondsPerQuarter);
    TrackBytes& end(uint32_t delta);
    Bytes chunk() const; // "MTrk", length, events

private:
    Bytes m_events;
};

Bytes quantity(uint32_t value); // a variable-length quantity
Bytes header(uint16_t format, uint16_t tracks, uint16_t division);
Bytes midiFile(uint16_t format, uint16_t division, const std::vector<TrackBytes>& tracks);
std::filesystem::path writeFile(const std::filesystem::path& path, const Bytes& bytes);

// A folder of the test's own, removed with it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

} // namespace tarnview::media::test
