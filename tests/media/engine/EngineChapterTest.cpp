// The chapters a file carries, in each container that keeps them, and a seek
// to a chapter's start landing on its first frame.

#include "EngineTestSupport.h"
#include "TestMedia.h"

#include <fstream>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

// Three chapters of a two-second clip; the last has no title. Chapter starts
// lie on frame boundaries of the 25 fps clips, as editors put them.
std::filesystem::path chapterMetadata()
{
    const auto path = mediaFolder() / "chapters.ffmetadata";
    std::ofstream out(path);
    out << ";FFMETADATA1\n"
           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Opening\n"
           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=1480\ntitle=Middle: the tarn\n"
           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1480\nEND=2000\n";
    return path;
}

std::vector<std::string> pictureWithChapters()
{
    return {"-f",
            "lavfi",
            "-i",
            "testsrc2=size=160x120:rate=25:duration=2",
            "-i",
            chapterMetadata().string(),
            "-map_chapters",
            "1",
            "-c:v",
            "libx264",
            "-g",
            "25",
            "-pix_fmt",
            "yuv420p"};
}

const std::vector<MediaChapter> kThreeChapters = {
    {0ms, "Opening"}, {1000ms, "Middle: the tarn"}, {1480ms, ""}};

struct ChapterCase {
    const char* file;
    std::vector<std::string> arguments;
    std::vector<MediaChapter> chapters;
};

TEST(EngineChapterTest, ReadsChaptersWhereTheContainerKeepsThem)
{
    const ChapterCase kChapterCases[] = {
        {"chapters.mkv", pictureWithChapters(), kThreeChapters},
        // The QuickTime chapter track and Nero's list, both of which FFmpeg writes.
        {"chapters.mp4", pictureWithChapters(), kThreeChapters},
        // Ogg keeps them in the stream's comment header.
        {"chapters.ogg",
         {"-f", "lavfi", "-i", "sine=duration=2", "-c:a", "libvorbis", "-metadata:s:a",
          "CHAPTER000=00:00:00.000", "-metadata:s:a", "CHAPTER000NAME=Opening", "-metadata:s:a",
          "CHAPTER001=00:00:01.000", "-metadata:s:a", "CHAPTER001NAME=Middle: the tarn",
          "-metadata:s:a", "CHAPTER002=00:00:01.480"},
         kThreeChapters},
        {"no-chapters.mkv",
         {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v", "libx264"},
         {}},
    };
    for (const auto& c : kChapterCases) {
        SCOPED_TRACE(c.file);
        RecordingListener listener;
        auto device = openOrFail(makeMedia(c.file, c.arguments), listener);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->chapters(), c.chapters);
    }
}

TEST(EngineChapterTest, ASeekToAChaptersStartShowsItsFirstFrame)
{
    for (const char* file : {"chapters.mkv", "chapters.mp4"}) {
        SCOPED_TRACE(file);
        RecordingListener listener;
        RecordingSink sink;
        auto device = openOrFail(makeMedia(file, pictureWithChapters()), listener);
        ASSERT_TRUE(device);
        device->setVideoSink(&sink);
        // Backwards too, so that no landing is only the decoder running on.
        for (const auto start : {1480ms, 0ms, 1000ms}) {
            device->seek(start);
            settle(*device);
            EXPECT_EQ(sink.shownTime(), std::chrono::microseconds(start).count());
            EXPECT_EQ(device->position(), start);
        }
        device->setVideoSink(nullptr);
    }
}

} // namespace
} // namespace tarnview::media::test
