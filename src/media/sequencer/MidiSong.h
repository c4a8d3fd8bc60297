#pragma once

#include "media/device/MediaDevice.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarnview::media {

// What a synthesizer is told, at its time from the start of the song.
struct MidiEvent {
    static constexpr uint8_t kSysEx = 0xF0;

    std::chrono::microseconds time{};
    // A channel message (0x80..0xEF with its one or two data bytes), or kSysEx
    // with its bytes between F0 and F7 at sysExOffset in MidiSong::sysExData.
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint32_t sysExOffset = 0;
    uint32_t sysExLength = 0;

    uint8_t command() const { return status & 0xF0; }
    uint8_t channel() const { return status & 0x0F; }
    bool isNote() const { return command() == 0x80 || command() == 0x90; }
};

// A Standard MIDI File reduced to what plays: its events in time order, with
// the tempo map already applied, and its length.
struct MidiSong {
    std::vector<MidiEvent> events;
    std::vector<uint8_t> sysExData;
    std::chrono::microseconds length{};
    // The first track's name (a sequence name in formats 0 and 1), in UTF-8.
    std::string title;

    std::span<const uint8_t> sysExOf(const MidiEvent& event) const
    {
        return std::span(sysExData).subspan(event.sysExOffset, event.sysExLength);
    }

    // Reads formats 0 and 1 (tracks played together) and 2 (tracks played
    // one after the other), metrical or SMPTE division, running status.
    // Anything malformed is an error naming what is wrong; |path| only goes
    // into the error.
    static Result<MidiSong> parse(std::span<const uint8_t> bytes,
                                  const std::filesystem::path& path);
};

} // namespace tarnview::media
