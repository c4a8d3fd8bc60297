/*
 * Turns the bytes of a Standard MIDI File into one list of timed events. parseSong reads the
 * header, and readTrack then reduces each track chunk to events, tempo changes and an end, all
 * still in ticks, because a tempo change in one track can move the events of another. With the
 * tracks read, playTogether or playInTurn converts ticks to microseconds through a TempoMap. The
 * tracks' system exclusive bytes gather in one shared vector that events refer to by offset and
 * length. Bad input throws Malformed, which MidiSong::parse turns into a MediaError.
 */
#include "media/sequencer/MidiSong.h"

#include "media/sequencer/TempoMap.h"
#include "rtl/Text.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace tarnview::media {

namespace {

using Microseconds = std::chrono::microseconds;

// Longer songs cannot be shown: the player counts milliseconds in an int.
constexpr Microseconds kLongestSong{std::chrono::milliseconds{std::numeric_limits<int>::max()}};

struct Malformed {
    std::string reason;
};

std::string hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// A cursor over borrowed bytes, which must outlive it and the spans take() returns. Each read
// first checks what is left and throws Malformed, with |what| naming the piece cut short.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_position >= m_bytes.size(); }
    std::size_t left() const { return m_bytes.size() - m_position; }

    uint8_t byte(const char* what)
    {
        if (atEnd())
            throw Malformed{std::string("truncated ") + what};
        return m_bytes[m_position++];
    }
    uint8_t peek(const char* what) const
    {
        if (atEnd())
            throw Malformed{std::string("truncated ") + what};
        return m_bytes[m_position];
    }
    uint32_t bigEndian(int count, const char* what)
    {
        // Four bytes at most: a fifth would push the first out of the 32 bits. The bytes 01 E0
        // give 1 * 256 + 224 = 480.
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | byte(what);
        return value;
    }
    // A variable-length quantity: seven bits a byte, at most four bytes.
    uint32_t quantity(const char* what)
    {
        // The high bit of a byte says that another follows. 81 48 gives 1 * 128 + 72 = 200; four
        // bytes reach 0x0FFFFFFF at most, so nothing overflows.
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t next = byte(what);
            value = (value << 7) | (next & 0x7F);
            if ((next & 0x80) == 0)
                return value;
        }
        throw Malformed{std::string("overlong number in ") + what};
    }
    std::span<const uint8_t> take(std::size_t count, const char* what)
    {
        if (count > left())
            throw Malformed{std::string("truncated ") + what};
        const auto taken = m_bytes.subspan(m_position, count);
        m_position += count;
        return taken;
    }

private:
    std::span<const uint8_t> m_bytes;
    std::size_t m_position = 0;
};

// The tick counts from the start of the track; event.time stays zero until the tempo map is
// complete.
struct TrackEvent {
    int64_t tick = 0;
    MidiEvent event;
};

// The tempo is in microseconds per quarter note, so a larger number plays slower.
struct TempoChange {
    int64_t tick = 0;
    int64_t tempo = 0;
};

struct Track {
    std::string name; // its first track name event's
    std::vector<TrackEvent> events;
    std::vector<TempoChange> tempoChanges;
    // Where the end of track event stands, or the last event read if the chunk has none. It may
    // lie after the last kept event, so closing silence counts towards the length.
    int64_t endTick = 0;
};

// Program change (C0) and channel pressure (D0) carry one data byte, the other channel messages
// two. Only meaningful for a status below F0.
int dataBytesOf(uint8_t status)
{
    const uint8_t command = status & 0xF0;
    return command == 0xC0 || command == 0xD0 ? 1 : 2;
}

uint8_t dataByte(ByteReader& reader)
{
    const uint8_t value = reader.byte("event");
    if (value & 0x80)
        throw Malformed{"status byte " + hex(value) + " where a data byte belongs"};
    return value;
}


// The file format leaves text's encoding open: UTF-8 where the bytes are
// valid UTF-8, otherwise Latin-1, as older sequencers wrote it.
std::string textOf(std::span<const uint8_t> bytes)
{
    const std::string raw(bytes.begin(), bytes.end());
    if (IsUtf8(raw))
        return Trim(raw);
    // Latin-1 bytes are the code points U+0000 to U+00FF, so each is encoded by its own value: E9
    // becomes C3 A9.
    std::string text;
    for (const uint8_t byte : bytes)
        AppendUtf8(text, byte);
    return Trim(text);
}

Track readTrack(std::span<const uint8_t> chunk, std::vector<uint8_t>& sysExData)
{
    Track track;
    ByteReader reader(chunk);
    int64_t tick = 0;
    uint8_t runningStatus = 0;
    while (!reader.atEnd()) {
        // Each time is relative to the event before, so even those of events not kept must be
        // added: times of 0, 96 and 96 put the third event at tick 192.
        tick += reader.quantity("event time");
        // Only peeked at, since under running status this is already the first data byte and must
        // stay for dataByte. In 90 3C 40 00 3E 40 the second note, after its time 00, reuses 90.
        uint8_t status = reader.peek("event");
        if (status & 0x80)
            reader.byte("event");
        else if (runningStatus != 0)
            status = runningStatus;
        else
            throw Malformed{"data byte without a status (no running status)"};

        if (status < 0xF0) {
            // Running status goes on across meta events, as files written by
            // many sequencers expect; a system exclusive message ends it.
            runningStatus = status;
            MidiEvent event{.status = status};
            event.data1 = dataByte(reader);
            if (dataBytesOf(status) == 2)
                event.data2 = dataByte(reader);
            track.events.push_back({tick, event});
        } else if (status == 0xFF) {
            const uint8_t type = reader.byte("meta event");
            // Taken whatever the type, so that kinds not handled below are stepped over by their
            // length.
            const auto data = reader.take(reader.quantity("meta event"), "meta event");
            if (type == 0x2F)
                break; // end of track: whatever follows is not played
            // A name that trims to nothing leaves room for a later one.
            if (type == 0x03 && track.name.empty())
                track.name = textOf(data);
            if (type == 0x51) {
                if (data.size() != 3)
                    throw Malformed{"tempo change with " + std::to_string(data.size()) +
                                    " data bytes instead of 3"};
                // 07 A1 20 gives 500000: half a second a quarter note, or 120 a minute.
                const int64_t tempo = (data[0] << 16) | (data[1] << 8) | data[2];
                if (tempo == 0)
                    throw Malformed{"tempo change to zero microseconds per quarter note"};
                track.tempoChanges.push_back({tick, tempo});
            }
        } else if (status == 0xF0 || status == 0xF7) {
            runningStatus = 0;
            const auto data = reader.take(reader.quantity("system exclusive message"),
                                          "system exclusive message");
            // Only whole messages reach the synthesizer; packets of a divided
            // message and escaped bytes (F7) are left out.
            if (status == 0xF0 && !data.empty() && data.back() == 0xF7) {
                MidiEvent event{.status = MidiEvent::kSysEx};
                // Read before the bytes are appended, so it marks where they begin. The closing F7
                // is dropped: F0 05 7E 7F 09 01 F7 stores four bytes.
                event.sysExOffset = static_cast<uint32_t>(sysExData.size());
                event.sysExLength = static_cast<uint32_t>(data.size() - 1);
                sysExData.insert(sysExData.end(), data.begin(), data.end() - 1);
                track.events.push_back({tick, event});
            }
        } else {
            throw Malformed{"status byte " + hex(status) + " is not allowed in a track"};
        }
    }
    track.endTick = tick;
    return track;
}

TempoMap tempoMapOf(uint16_t division)
{
    if (division & 0x8000) {
        // The high byte is the negated frame rate. In E728, E7 is -25 and 28 is 40: 25 frames of
        // 40 ticks, or 1000 ticks a second.
        const int framesPerSecond = -static_cast<int8_t>(division >> 8);
        const int ticksPerFrame = division & 0xFF;
        if (framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 &&
            framesPerSecond != 30)
            throw Malformed{"SMPTE division with " + std::to_string(framesPerSecond) +
                            " frames a second"};
        if (ticksPerFrame == 0)
            throw Malformed{"SMPTE division with 0 ticks a frame"};
        return TempoMap::smpte(framesPerSecond, ticksPerFrame);
    }
    if (division == 0)
        throw Malformed{"time division of 0 ticks per quarter note"};
    return TempoMap::metrical(division);
}

// Hands |time| back so that it can wrap an expression. The limit itself still passes.
Microseconds checkedTime(Microseconds time)
{
    if (time > kLongestSong)
        throw Malformed{"the song is implausibly long (over 24 days)"};
    return time;
}

// Formats 0 and 1: the tracks play together on one tempo map, whichever
// track its changes are in.
MidiSong playTogether(std::vector<Track>& tracks, TempoMap map)
{
    std::vector<TempoChange> changes;
    for (const Track& track : tracks)
        changes.insert(changes.end(), track.tempoChanges.begin(), track.tempoChanges.end());
    // The map gets the changes in tick order whatever their track; at the same tick, the later
    // track's goes in last.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    for (const TempoChange& change : changes)
        map.changeTempo(change.tick, change.tempo);

    std::vector<TrackEvent> merged;
    MidiSong song;
    for (Track& track : tracks) {
        merged.insert(merged.end(), track.events.begin(), track.events.end());
        // The longest track sets the length: ends at 3 s and 5 s give 5 s. The map must hold the
        // changes of all tracks by now, or this time would be wrong.
        song.length = std::max(song.length, checkedTime(map.timeOf(track.endTick)));
    }
    // Stable: at the same tick, a track's own order (note off before note on)
    // and the order of the tracks hold.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const TrackEvent& a, const TrackEvent& b) { return a.tick < b.tick; });
    song.events.reserve(merged.size());
    for (TrackEvent& item : merged) {
        item.event.time = map.timeOf(item.tick);
        song.events.push_back(item.event);
    }
    return song;
}

// Format 2: each track is a song of its own with its own tempo, and they play
// one after the other.
MidiSong playInTurn(std::vector<Track>& tracks, const TempoMap& division)
{
    MidiSong song;
    for (Track& track : tracks) {
        // A fresh copy for each track, as its ticks start at 0 again and the tempo of one must not
        // carry over to the next.
        TempoMap map = division;
        for (const TempoChange& change : track.tempoChanges)
            map.changeTempo(change.tick, change.tempo);
        // Checked first: no event of the track comes later than its end.
        const Microseconds trackLength = checkedTime(map.timeOf(track.endTick));
        for (TrackEvent& item : track.events) {
            // The length is still the sum of the tracks before: after tracks of 3 s and 5 s, an
            // event 1 s into the third comes at 9 s.
            item.event.time = song.length + map.timeOf(item.tick);
            song.events.push_back(item.event);
        }
        // Tracks that each pass the check can still add up to too much.
        song.length = checkedTime(song.length + trackLength);
    }
    return song;
}

MidiSong parseSong(std::span<const uint8_t> bytes)
{
    ByteReader reader(bytes);
    const auto magic = reader.take(4, "header");
    if (!std::equal(magic.begin(), magic.end(), "MThd"))
        throw Malformed{"not a Standard MIDI File (no MThd header)"};
    const uint32_t headerLength = reader.bigEndian(4, "header");
    if (headerLength < 6)
        throw Malformed{"header of " + std::to_string(headerLength) + " bytes, fewer than 6"};
    // A reader of its own steps over the extra bytes of a longer header, so the first chunk is
    // found where the stated length puts it.
    ByteReader header(reader.take(headerLength, "header"));
    const uint32_t format = header.bigEndian(2, "header");
    const uint32_t declaredTracks = header.bigEndian(2, "header");
    const TempoMap division = tempoMapOf(static_cast<uint16_t>(header.bigEndian(2, "header")));
    if (format > 2)
        throw Malformed{"unknown format " + std::to_string(format)};

    std::vector<uint8_t> sysExData;
    std::vector<Track> tracks;
    // Chunks of other types are skipped, as the file format asks. A file
    // that ends cleanly before all its declared tracks plays those it has.
    while (tracks.size() < declaredTracks && !reader.atEnd()) {
        const auto type = reader.take(4, "chunk header");
        const uint32_t length = reader.bigEndian(4, "chunk header");
        // A chunk that claims more than is left throws, unlike a file that ends between two
        // chunks.
        const auto chunk = reader.take(length, "track");
        if (std::equal(type.begin(), type.end(), "MTrk"))
            tracks.push_back(readTrack(chunk, sysExData));
    }
    // A header that declares no tracks ends here too; past this, tracks.front() exists.
    if (tracks.empty())
        throw Malformed{"no tracks"};
    MidiSong song = format == 2 ? playInTurn(tracks, division) : playTogether(tracks, division);
    // Moved in whole, so the offsets in the events hold however the events were sorted.
    song.sysExData = std::move(sysExData);
    song.title = tracks.front().name;
    return song;
}

} // namespace

Result<MidiSong> MidiSong::parse(std::span<const uint8_t> bytes, const std::filesystem::path& path)
{
    // Only Malformed becomes an error value; other exceptions, such as a failed allocation, go on
    // to the caller.
    try {
        return parseSong(bytes);
    } catch (const Malformed& malformed) {
        return MediaError{MediaErrorKind::CorruptData, path,
                          "damaged MIDI file: " + malformed.reason};
    }
}

} // namespace tarnview::media
