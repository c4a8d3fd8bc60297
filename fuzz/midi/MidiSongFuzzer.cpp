// libFuzzer target for the Standard MIDI File reader: any input must be
// refused with a reason or give a song whose events are in time order within
// its length, with valid data bytes and system exclusive data in bounds.
#include "media/sequencer/MidiSong.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool wellFormed(const tarnview::media::MidiSong& song)
{
    using tarnview::media::MidiEvent;
    if (song.length.count() < 0)
        return false;
    auto earlier = [](const MidiEvent& a, const MidiEvent& b) { return a.time < b.time; };
    if (!std::is_sorted(song.events.begin(), song.events.end(), earlier))
        return false;
    return std::all_of(song.events.begin(), song.events.end(), [&](const MidiEvent& event) {
        if (event.time.count() < 0 || event.time > song.length)
            return false;
        if (event.status == MidiEvent::kSysEx)
            return std::size_t{event.sysExOffset} + event.sysExLength <= song.sysExData.size();
        return event.status >= 0x80 && event.status < 0xF0 && event.data1 < 0x80 &&
               event.data2 < 0x80;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsed = tarnview::media::MidiSong::parse({data, size}, "fuzz.mid");
    if (const auto* error = std::get_if<tarnview::media::MediaError>(&parsed)) {
        if (error->reason.empty())
            std::abort();
        return 0;
    }
    if (!wellFormed(std::get<tarnview::media::MidiSong>(parsed)))
        std::abort();
    return 0;
}
