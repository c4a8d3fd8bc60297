// Files whose time stamps are damaged: one picture and one sound packet
// stamped far beyond the rest must not make playing wait for them, idle, for
// as long as they say. Such a file ends when its content ends.

#include "EngineTestSupport.h"
#include "TestMedia.h"

#include <thread>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

// Two seconds of pictures and sound; the 21st picture and the 31st sound
// packet are stamped some 1,100 s (or more, by the stream's time base) later.
std::vector<std::string> damagedClip(std::vector<std::string> container)
{
    std::vector<std::string> arguments = {
        "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2",
        "-f", "lavfi", "-i", "sine=duration=2",
        "-c:v", "libx264", "-bf", "0", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "mp2",
        "-bsf:v", "setts=pts=if(eq(N\\,20)\\,PTS+100000000\\,PTS)",
        "-bsf:a", "setts=pts=if(eq(N\\,30)\\,PTS+100000000\\,PTS)"};
    arguments.insert(arguments.end(), container.begin(), container.end());
    return arguments;
}

struct DamagedFile {
    const char* name;
    const char* file;
    std::vector<std::string> container;
};

const DamagedFile kDamagedFiles[] = {
    // The demuxer measures the span from the times at the file's end.
    {"transport stream, span known", "damaged-times.ts", {}},
    // Written as to a pipe: no length stated, so only the neighbours tell.
    {"Matroska without a stated length", "damaged-times.mkv", {"-live", "1"}},
};

TEST(EngineDamageTest, AFarTimeStampEndsWithTheContent)
{
    constexpr auto kContent = 2s;
    for (const DamagedFile& c : kDamagedFiles) {
        SCOPED_TRACE(c.name);
        RecordingListener listener;
        auto device = openOrFail(makeMedia(c.file, damagedClip(c.container)), listener);
        ASSERT_TRUE(device);
        EXPECT_TRUE(device->hasVideo());
        const auto started = std::chrono::steady_clock::now();
        device->play();
        const auto deadline = started + kContent + 2s;
        while (listener.ends() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(listener.ends(), 1) << "still playing at " << device->position().count()
                                      << " ms, 2 s after the content ended";
        EXPECT_TRUE(listener.failures().empty());
        EXPECT_LT(device->length(), kContent + 100ms); // the damage does not lengthen it
    }
}

} // namespace
} // namespace tarnview::media::test
