/*
 * Checks how a renderer's name and the platform decide the way of drawing, and which pictures the
 * mailbox counts as dropped. The drop test plays both sides itself, showing frames and taking them
 * as a surface would, and reads the result from FrameStatistics.
 */
#include "TestPictures.h"
#include "media/video/FrameMailbox.h"
#include "media/video/FrameStatistics.h"
#include "media/video/VideoSurface.h"

#include <QObject>

#include <gtest/gtest.h>

namespace tarnview::media::test {
namespace {

TEST(VideoOutputTest, TellsSoftwareRenderersFromGpus)
{
    // Part of a name is not enough: "LLVM" stands in both the llvmpipe and the Radeon entry,
    // "Mesa" in both a software and an Intel one.
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

TEST(VideoOutputTest, OffscreenPlatformDrawsInSoftware)
{
    EXPECT_EQ(chooseVideoOutput(), VideoOutput::Raster);
}

// A picture replaced before any surface took it never reached the screen; a
// frame the device passed over neither.
TEST(VideoOutputTest, MailboxCountsPicturesThatNeverReachedASurface)
{
    QObject surface;
    FrameMailbox mailbox;
    mailbox.setReceiver(&surface);
    const auto dropped = [] { return FrameStatistics::counts().dropped; };
    // The count belongs to no single mailbox, so the checks compare with its value at the start.
    const auto before = dropped();

    mailbox.showFrame(makeQuadrantFrame({}));
    mailbox.take();
    mailbox.showFrame(makeQuadrantFrame({}));
    EXPECT_EQ(dropped(), before) << "each picture was taken before the next came";

    mailbox.showFrame(makeQuadrantFrame({}));
    EXPECT_EQ(dropped(), before + 1) << "the second picture was never taken";

    // Takes the picture still waiting; otherwise showing the next one would replace it and count
    // another drop.
    mailbox.take();
    const auto same = makeQuadrantFrame({});
    mailbox.showFrame(same);
    mailbox.take();
    mailbox.showFrame(same);
    mailbox.showFrame(same);
    EXPECT_EQ(dropped(), before + 1) << "the same picture again is no new one";

    mailbox.frameDropped();
    EXPECT_EQ(dropped(), before + 2);
    mailbox.setReceiver(nullptr);
}

} // namespace
} // namespace tarnview::media::test
