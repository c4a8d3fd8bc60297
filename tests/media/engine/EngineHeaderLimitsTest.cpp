#include "EngineTestSupport.h"
#include "TestMedia.h"

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

// One second of 64x48 pictures at 25 fps in NUT, which stores whatever aspect
// ratio and time stamps it is given, with |options| added.
std::filesystem::path nutClip(const std::string& name, std::vector<std::string> options)
{
    std::vector<std::string> arguments = {
        "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=1", "-c:v", "ffv1"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return makeMedia(name, arguments);
}

std::vector<std::string> aspect(const std::string& ratio)
{
    return {"-vf", "setsar=sar=" + ratio + ":max=2147483647"};
}

struct LimitCase {
    const char* name;
    std::filesystem::path (*make)();
    VideoSize size;
};

// Values a damaged header may hold; each file must play its one second.
const LimitCase kLimitCases[] = {
    {"pixels 2147483647 times as wide as high",
     [] { return nutClip("wide-pixels.nut", aspect("2147483647/1")); },
     {64, 48}},
    {"pixels 2147483647 times as high as wide",
     [] { return nutClip("tall-pixels.nut", aspect("1/2147483647")); },
     {64, 48}},
    {"pixels as wide as the widest picture",
     [] { return nutClip("widest-pixels.nut", aspect("256/1")); },
     {16384, 48}},
    // The stated length is then the start, near the largest time there is.
    {"start 292,000 years in",
     [] {
         return nutClip("late-start.nut", {"-output_ts_offset", "9223372036853"});
     },
     {64, 48}},
};

TEST(EngineHeaderLimitsTest, DamagedHeaderValuesStillPlayTheContent)
{
    for (const auto& c : kLimitCases) {
        SCOPED_TRACE(c.name);
        RecordingListener listener;
        RecordingSink sink;
        auto device = openOrFail(c.make(), listener);
        ASSERT_TRUE(device);
        device->setVideoSink(&sink);
        EXPECT_EQ(device->naturalSize(), c.size);
        EXPECT_LE(device->length(), 1000ms);
        device->seek(500ms);
        EXPECT_EQ(device->position(), 500ms);
        settle(*device);
        EXPECT_EQ(sink.shownTime(), 480'000);
        device->play();
        ASSERT_TRUE(listener.waitForEnds(1));
        EXPECT_NEAR(device->length().count(), 1000, kFrame.count());
        EXPECT_EQ(device->position(), device->length());
        device->seek(20s);
        EXPECT_EQ(device->position(), device->length());
        EXPECT_TRUE(listener.failures().empty());
        device->setVideoSink(nullptr);
    }
}

} // namespace
} // namespace tarnview::media::test
