// Stills of the frame on screen: at the video's display size, of the frame
// the player shows (after a seek or a step), with or without its subtitles.

#include "MediaPlayerFixture.h"
#include "TestClips.h"

#include "media/device/VideoFrame.h"
#include "media/video/FrameSnapshot.h"

namespace tarnview::media::test {
namespace {

class FrameSnapshotTest : public MediaPlayerFixture {
protected:
    FrameSnapshotTest()
    {
        player->setDeviceFactory(DeviceFactory::standard({.silentAudio = true}));
        form.Show();
        player->SetDisplay(panel);
    }

    // The still of the frame on screen once the one at |time| is there.
    QImage stillAt(int time, bool subtitles = false)
    {
        EXPECT_TRUE(waitUntil([&] {
            const auto frame = player->ShownFrame();
            return frame && frame->time == std::chrono::milliseconds(time);
        })) << "no frame at "
            << time << " ms";
        const auto frame = player->ShownFrame();
        return frame ? snapshotOf(frame, subtitles ? player->ShownSubtitles().get() : nullptr)
                     : QImage();
    }

    TestClips clips;
};

TEST_F(FrameSnapshotTest, AnAnamorphicFrameIsSavedAtItsDisplaySize)
{
    open(clips.anamorphicQuadrants().string());
    player->SetFrames(5); // a step: 200 ms
    struct Still {
        const char* name;
        std::function<void()> move;
        int time;
        QColor left, right;
    };
    const Still kStills[] = {
        {"opened", [] {}, 0, QColor("red"), QColor("blue")},
        {"after a seek", [&] { player->SetPosition(1000); }, 1000, QColor("lime"),
         QColor("yellow")},
        {"after a step back", [&] { player->Back(); }, 800, QColor("red"), QColor("blue")},
        {"after a step on", [&] { player->Step(); }, 1000, QColor("lime"), QColor("yellow")},
    };
    for (const auto& still : kStills) {
        SCOPED_TRACE(still.name);
        still.move();
        const QImage image = stillAt(still.time);
        ASSERT_EQ(image.size(), QSize(384, 288)) << "4:3, not the 352x288 stored";
        EXPECT_TRUE(looksLike(image, 96, 144, still.left));
        EXPECT_TRUE(looksLike(image, 288, 144, still.right));
        // The halves meet in the middle: the width was stretched, not cut.
        EXPECT_TRUE(looksLike(image, 188, 144, still.left));
        EXPECT_TRUE(looksLike(image, 196, 144, still.right));
    }
}

// White text on a black film: how many bright pixels the still has.
int brightPixels(const QImage& image)
{
    int bright = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            bright += qGray(image.pixel(x, y)) > 160;
    return bright;
}

TEST_F(FrameSnapshotTest, SubtitlesAreDrawnForTheFrameWhenAsked)
{
    open(clips.blackFilmWithSubRip("1\n00:00:01,000 --> 00:00:02,000\nTARN\n").string());
    player->SetPosition(1500);
    const QImage with = stillAt(1480, true);
    const QImage without = stillAt(1480, false);
    ASSERT_EQ(with.size(), QSize(320, 240));
    EXPECT_GT(brightPixels(with), 50);
    EXPECT_EQ(brightPixels(without), 0);
    // In the lower part of the picture, where subtitles stand.
    int low = 0;
    for (int y = 160; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            low += qGray(with.pixel(x, y)) > 160;
    EXPECT_EQ(low, brightPixels(with));

    player->SetPosition(500); // before the line
    EXPECT_EQ(brightPixels(stillAt(480, true)), 0);
}

} // namespace
} // namespace tarnview::media::test
