// Reading Standard MIDI Files: lengths and event times worked out by hand,
// and every kind of damage refused with its reason.

#include "media/sequencer/MidiSong.h"
#include "MidiBytes.h"

#include <gtest/gtest.h>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

// Parses bytes in memory; the name only labels errors. On an error the test is marked failed but
// goes on with an empty song, so a table of cases still runs to its end.
MidiSong parseOrFail(const Bytes& bytes)
{
    auto song = MidiSong::parse(bytes, "song.mid");
    if (auto* error = std::get_if<MediaError>(&song)) {
        ADD_FAILURE() << error->text();
        return {};
    }
    return std::get<MidiSong>(std::move(song));
}

struct LengthCase {
    const char* name;
    Bytes file;
    microseconds length; // worked out by hand, in the comment beside it
};

// Each case isolates one rule for turning ticks into time. With several tracks in format 1 the
// longest one sets the length, and a tempo change acts on all of them from its tick on, whichever
// track holds it.
TEST(MidiSongTest, LengthFollowsTheTempoMap)
{
    // A division with its top bit set is SMPTE: the high byte is the negated frame rate and the
    // low byte the ticks a frame. 0xE728 is -25 and 40; 0xE31E is -29, meaning 29.97 fps, and 30.
    // In the uneven case the expected value drops the fraction .8 instead of rounding up. For two
    // changes on one tick, 300 ticks at 100 a quarter are 3 quarters of 1 s; the first tempo would
    // give 6 s.
    const LengthCase cases[] = {
        {"120 bpm by default",
         // 1920 ticks at 480 a quarter: 4 quarters of 0.5 s.
         midiFile(0, 480,
                  {TrackBytes().event(0, {0x90, 60, 100}).event(960, {0x80, 60, 0}).end(960)}),
         2'000'000us},
        {"a faster tempo half way",
         // 192 ticks at 0.5 s a quarter (1 s), then 192 at 0.25 s (0.5 s).
         midiFile(0, 96, {TrackBytes().tempo(0, 500'000).tempo(192, 250'000).end(192)}),
         1'500'000us},
        {"tempo in the first track rules the others",
         // 480 ticks at 0.6 s, then 960 at 0.4 s a quarter: 0.6 + 0.8 s.
         midiFile(1, 480,
                  {TrackBytes().tempo(0, 600'000).tempo(480, 400'000).end(0),
                   TrackBytes().event(0, {0x90, 60, 100}).event(1440, {0x80, 60, 0}).end(0)}),
         1'400'000us},
        {"tempo in a later track counts too",
         // The change at 480 sits in the second track: 0.5 + 480 ticks at 1 s.
         midiFile(1, 480,
                  {TrackBytes().event(0, {0x90, 60, 100}).event(960, {0x80, 60, 0}).end(0),
                   TrackBytes().tempo(480, 1'000'000).end(0)}),
         1'500'000us},
        {"an uneven tempo",
         // 1000 ticks at 384 a quarter of 652174 us: 1698369.8 us.
         midiFile(0, 384, {TrackBytes().tempo(0, 652'174).end(1000)}), 1'698'369us},
        {"two changes on one tick, the later wins",
         midiFile(0, 100, {TrackBytes().tempo(0, 2'000'000).tempo(0, 1'000'000).end(300)}),
         3'000'000us},
        {"SMPTE 25 fps, 40 ticks a frame, tempo ignored",
         // 1000 ticks a second.
         midiFile(0, 0xE728, {TrackBytes().tempo(0, 250'000).end(2500)}), 2'500'000us},
        {"SMPTE 30 drop-frame",
         // 9000 ticks of 30 a frame at 29.97 fps: 300 frames of 1001/30000 s.
         midiFile(0, 0xE31E, {TrackBytes().end(9000)}), 10'010'000us},
        {"format 2 plays its tracks in turn",
         // 960 ticks at 120 bpm (1 s), then 960 at 60 bpm (2 s): each track
         // starts from the default tempo.
         midiFile(2, 480,
                  {TrackBytes().event(0, {0x90, 60, 100}).end(960),
                   TrackBytes().tempo(0, 1'000'000).end(960)}),
         3'000'000us},
        {"a track without its end marker",
         midiFile(0, 480, {TrackBytes().event(0, {0x90, 60, 100}).event(480, {0x80, 60, 0})}),
         500'000us},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseOrFail(c.file).length, c.length) << c.name;
    }
}

// Merging tracks must keep times in order and, on a shared time, put the first track's events
// before the second's. At the default tempo 240 ticks of 480 a quarter are 0.25 s, so three events
// meet there.
TEST(MidiSongTest, EventsComeInTimeOrderWithRunningStatus)
{
    // Track 1 uses running status for its notes, also across a meta event;
    // track 2 has a program change and a whole system exclusive message.
    const Bytes file = midiFile(
        1, 480,
        {TrackBytes()
             .event(0, {0x91, 60, 100})
             .event(240, {62, 100})
             .event(0, {0xFF, 0x01, 0x02, 'h', 'i'})
             .event(240, {64, 0})
             .end(0),
         TrackBytes().event(240, {0xC1, 5}).event(0, {0xF0, 0x04, 0x7E, 0x7F, 0x09, 0xF7}).end(0)});
    const MidiSong song = parseOrFail(file);
    struct Expected {
        microseconds time;
        uint8_t status, data1, data2;
    };
    // Five entries, since the text event is not listed. It must not clear the running status
    // either: {64, 0} after it still reads as 0x91, and its velocity of 0 is not turned into a
    // note-off status.
    const Expected expected[] = {
        {0us, 0x91, 60, 100},    {250'000us, 0x91, 62, 100}, {250'000us, 0xC1, 5, 0},
        {250'000us, 0xF0, 0, 0}, {500'000us, 0x91, 64, 0},
    };
    // Must stop the test on a mismatch: the loop indexes expected by the song's count, and
    // events[3] is read below.
    ASSERT_EQ(song.events.size(), std::size(expected));
    for (std::size_t i = 0; i < song.events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(song.events[i].time, expected[i].time);
        EXPECT_EQ(song.events[i].status, expected[i].status);
        // The data bytes of a system exclusive event are left unchecked here; its message is
        // compared through sysExOf() after the loop.
        if (song.events[i].status != MidiEvent::kSysEx) {
            EXPECT_EQ(song.events[i].data1, expected[i].data1);
            EXPECT_EQ(song.events[i].data2, expected[i].data2);
        }
    }
    // In the file the message is 0xF0, a length of 4, then 0x7E 0x7F 0x09 0xF7. The status, the
    // length and the closing 0xF7 are not part of what sysExOf() returns.
    const auto sysEx = song.sysExOf(song.events[3]);
    EXPECT_EQ(Bytes(sysEx.begin(), sysEx.end()), (Bytes{0x7E, 0x7F, 0x09}));
}

TEST(MidiSongTest, SkipsChunksOfOtherKinds)
{
    Bytes file = header(0, 1, 480);
    // A chunk with an unknown tag, a length of 2 and two bytes. The reader has to step over it by
    // that length and not count it as the one track the header announces.
    const Bytes alien{'X', 'f', 'I', 'h', 0, 0, 0, 2, 1, 2};
    file.insert(file.end(), alien.begin(), alien.end());
    const Bytes track = TrackBytes().end(480).chunk();
    file.insert(file.end(), track.begin(), track.end());
    EXPECT_EQ(parseOrFail(file).length, 500'000us);
}

struct TitleCase {
    const char* name;
    Bytes file;
    const char* title;
};

// The name is meta event 0x03, whose third byte is the text's length. Trimming takes off the
// leading space and the trailing zero byte. A lone 0xE9 is not valid UTF-8, so it is read as
// Latin-1 and comes out as 0xC3 0xA9, the same title as in the UTF-8 case.
TEST(MidiSongTest, TheFirstTracksNameIsTheTitle)
{
    const TitleCase cases[] = {
        {"a sequence name",
         midiFile(1, 480,
                  {TrackBytes().event(0, {0xFF, 0x03, 5, 'W', 'a', 'l', 't', 'z'}).end(0),
                   TrackBytes().event(0, {0xFF, 0x03, 5, 'P', 'i', 'a', 'n', 'o'}).end(0)}),
         "Waltz"},
        {"only the first name of the track, trimmed",
         midiFile(0, 480,
                  {TrackBytes()
                       .event(0, {0xFF, 0x03, 6, ' ', 'T', 'a', 'r', 'n', 0})
                       .event(0, {0xFF, 0x03, 3, 'T', 'w', 'o'})
                       .end(0)}),
         "Tarn"},
        {"UTF-8",
         midiFile(0, 480, {TrackBytes().event(0, {0xFF, 0x03, 3, 'L', 0xC3, 0xA9}).end(0)}),
         "L\xC3\xA9"},
        {"Latin-1", midiFile(0, 480, {TrackBytes().event(0, {0xFF, 0x03, 2, 'L', 0xE9}).end(0)}),
         "L\xC3\xA9"},
        {"a later track's name only",
         midiFile(1, 480,
                  {TrackBytes().end(0),
                   TrackBytes().event(0, {0xFF, 0x03, 5, 'P', 'i', 'a', 'n', 'o'}).end(0)}),
         ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseOrFail(c.file).title, c.title) << c.name;
}

struct DamageCase {
    const char* name;
    Bytes file;
    const char* reason; // part of the error's reason
};

// A one-track file around raw event bytes, delta times included, with no end marker added. The
// length goes into a single byte, so the events may take at most 255 bytes.
Bytes withTrackBytes(std::initializer_list<uint8_t> events)
{
    Bytes file = header(0, 1, 480);
    const Bytes chunk{'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(events.size())};
    file.insert(file.end(), chunk.begin(), chunk.end());
    file.insert(file.end(), events);
    return file;
}

TEST(MidiSongTest, RefusesDamagedFilesNamingTheDamage)
{
    Bytes truncated = midiFile(0, 480, {TrackBytes().event(0, {0x90, 60, 100}).end(480)});
    // The chunk's length field still states the full size, so the track claims two bytes more than
    // the file has.
    truncated.resize(truncated.size() - 2);
    // 2^28 - 1 quarters of 16.7 s, 2100 times: more microseconds than 64 bits hold.
    TrackBytes beyondCounting;
    // Each event below adds about 2^28 times 2^24 = 2^52 microseconds, so 2048 of them reach 2^63,
    // the limit of a signed 64-bit count, and 2100 pass it.
    beyondCounting.tempo(0, 0xFFFFFF);
    for (int i = 0; i < 2100; ++i)
        beyondCounting.event(0x0FFFFFFF, {0x90, 60, 1});
    Bytes shortHeader = header(0, 1, 480);
    // Bytes 4 to 7 hold the header's length; the last one now says 4, though six bytes still
    // follow.
    shortHeader[7] = 4;
    // In the SMPTE cases 0xE9 is -23, a frame rate that does not exist, and 0xE700 is 25 fps with
    // no ticks. The track that ends after a delta time holds a complete empty text event, then
    // 0x10 with nothing behind it. The five-byte delta has the top bit set in its first four
    // bytes, while a MIDI number must end by the fourth. In the last case a first track of 1 s
    // comes before the huge one, so the sum over tracks played in turn is tested too.
    const DamageCase cases[] = {
        {"no header", {'R', 'I', 'F', 'F', 0, 0, 0, 6}, "no MThd header"},
        {"header cut short", {'M', 'T', 'h', 'd', 0, 0}, "truncated header"},
        {"header of 4 bytes", shortHeader, "fewer than 6"},
        {"unknown format", midiFile(3, 480, {TrackBytes().end(0)}), "unknown format 3"},
        {"no tracks", header(0, 0, 480), "no tracks"},
        {"division of 0", midiFile(0, 0, {TrackBytes().end(0)}), "0 ticks per quarter"},
        {"SMPTE at 23 fps", midiFile(0, 0xE928, {TrackBytes().end(0)}), "23 frames a second"},
        {"SMPTE with 0 ticks", midiFile(0, 0xE700, {TrackBytes().end(0)}), "0 ticks a frame"},
        {"track longer than the file", truncated, "truncated track"},
        {"event cut short", withTrackBytes({0x00, 0x90, 60}), "truncated event"},
        {"track ends after a delta time", withTrackBytes({0x00, 0xFF, 0x01, 0x00, 0x10}),
         "truncated event"},
        {"data without a status", withTrackBytes({0x00, 60, 100}), "no running status"},
        {"status where data belongs", withTrackBytes({0x00, 0x90, 0x80, 100}),
         "status byte 0x80 where a data byte belongs"},
        {"system common status", withTrackBytes({0x00, 0xF2, 0, 0}), "0xF2 is not allowed"},
        {"five-byte delta", withTrackBytes({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}),
         "overlong number in event time"},
        {"tempo of two bytes", withTrackBytes({0x00, 0xFF, 0x51, 0x02, 7, 0xA1}),
         "tempo change with 2 data bytes"},
        {"tempo of zero", withTrackBytes({0x00, 0xFF, 0x51, 0x03, 0, 0, 0}), "zero microseconds"},
        {"meta event longer than its track", withTrackBytes({0x00, 0xFF, 0x01, 0x09, 'a'}),
         "truncated meta event"},
        {"absurdly long",
         // 2^28 - 1 quarters of 16.7 s: 142 years.
         midiFile(0, 1, {TrackBytes().tempo(0, 0xFFFFFF).end(0x0FFFFFFF)}), "implausibly long"},
        {"beyond counting after a first track, tracks in turn",
         midiFile(2, 1, {TrackBytes().end(2), beyondCounting}), "implausibly long"},
    };
    for (const auto& c : cases) {
        auto song = MidiSong::parse(c.file, "/music/bad song.mid");
        auto* error = std::get_if<MediaError>(&song);
        // Stops at the first file that is accepted, as the checks below read through the pointer.
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->kind, MediaErrorKind::CorruptData) << c.name;
        EXPECT_EQ(error->path, "/music/bad song.mid") << c.name;
        // Looks for a part of the reason only, so the wording around it may change without
        // breaking the test.
        EXPECT_NE(error->reason.find(c.reason), std::string::npos)
            << c.name << ": " << error->reason;
    }
}

} // namespace
} // namespace tarnview::media::test
