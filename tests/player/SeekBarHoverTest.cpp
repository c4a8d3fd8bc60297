// Hovering the seek bar: the exact frame of the place under the pointer and
// its time with the chapter's title, from a decoder that leaves the playing
// one alone.

#include "player/SeekBarHover.h"
#include "media/SeekPreview.h"
#include "media/TMediaPlayer.h"
#include "media/device/VideoFrame.h"
#include "player/TarnviewMain.h"
#include "ui/TTrackBar.h"

#include "PlayerForms.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSlider>

namespace {

using namespace std::chrono_literals;
using tarnview::media::MediaChapter;
using tarnview::media::SeekPreview;
using tarnview::media::test::looksLike;
using tarnview::media::test::waitUntil;

TEST(HoverText, GivesTheTimeAndTheChaptersTitle)
{
    const std::vector<MediaChapter> chapters = {{0ms, "Opening"}, {65s, ""}, {130s, "Tarn"}};
    EXPECT_EQ(HoverText(1500ms, {}), "00:01");
    EXPECT_EQ(HoverText(1500ms, chapters), "00:01 \u00b7 Opening");
    EXPECT_EQ(HoverText(70s, chapters), "01:10") << "a chapter without a title";
    EXPECT_EQ(HoverText(130s, chapters), "02:10 \u00b7 Tarn");
}

class SeekBarHovering : public PlayerForms {
protected:
    // The pointer over the seek bar at |position|, no button held.
    static void hoverAt(int position)
    {
        QWidget* slider = Form1->TrackBar1->Widget();
        const QPointF at(Form1->TrackBar1->XOf(position), slider->height() / 2);
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         {});
        QApplication::sendEvent(slider, &move);
    }
    static void leave()
    {
        QEvent leaving(QEvent::Leave);
        QApplication::sendEvent(Form1->TrackBar1->Widget(), &leaving);
    }
    static SeekPreview& preview() { return Form1->Hover->Preview(); }
};

// The clip is red and blue for its first second, then lime and yellow.
TEST_F(SeekBarHovering, ShowsTheExactFrameThereWhileThePlayerStaysPut)
{
    start({m_clips.quadrantVideoWithChapters().string()});
    Form1->Show();
    TMediaPlayer& player = *Form1->MediaPlayer1;
    player.SetPosition(200); // and stopped there

    hoverAt(15); // 1.5 s: three quarters of the clip
    ASSERT_TRUE(preview().visible());
    EXPECT_EQ(preview().caption(), "00:01 \u00b7 Lime and yellow");
    ASSERT_TRUE(waitUntil([] {
        const auto frame = preview().pictureFrame();
        return frame && SeekPreview::isFrameAt(*frame, 1500ms);
    }));
    const QImage picture = preview().picture();
    ASSERT_FALSE(picture.isNull());
    // In the picture's 4:3 shape, at least 160 pixels wide.
    EXPECT_EQ(picture.size(), QSize(160, 120));
    EXPECT_GE(preview().geometry().width(), SeekPreview::kMinimumWidth);
    EXPECT_TRUE(looksLike(picture, 40, 60, QColor("lime")));
    EXPECT_TRUE(looksLike(picture, 120, 60, QColor("yellow")));
    // Just above the bar.
    const QPoint barTop =
        Form1->TrackBar1->Widget()->mapTo(Form1->Widget()->window(), QPoint(0, 0));
    EXPECT_LE(preview().geometry().bottom(), barTop.y());
    EXPECT_GE(preview().geometry().bottom(), barTop.y() - 10);
    EXPECT_EQ(player.Position(), 200) << "the playing device was not moved";
    EXPECT_NE(player.Mode(), mpPlaying);

    hoverAt(5); // back into the first colours
    EXPECT_EQ(preview().caption(), "00:00 \u00b7 Red and blue");
    ASSERT_TRUE(waitUntil([] {
        const auto frame = preview().pictureFrame();
        return frame && SeekPreview::isFrameAt(*frame, 500ms);
    }));
    EXPECT_TRUE(looksLike(preview().picture(), 40, 60, QColor("red")));

    QApplication::processEvents(); // the finished pictures' notices
    hoverAt(15); // back to a place shown before: its picture at once, decoded no more
    const auto kept = preview().pictureFrame();
    ASSERT_TRUE(kept && SeekPreview::isFrameAt(*kept, 1500ms));
    EXPECT_TRUE(looksLike(preview().picture(), 40, 60, QColor("lime")));

    leave();
    EXPECT_FALSE(preview().visible());
}

TEST_F(SeekBarHovering, SoundShowsTheTimeAlone)
{
    start({m_clips.tone().string()});
    Form1->Show();
    hoverAt(5);
    ASSERT_TRUE(preview().visible());
    EXPECT_EQ(preview().caption(), "00:00");
    EXPECT_LT(preview().geometry().width(), SeekPreview::kMinimumWidth) << "no picture's room";
    leave();
    EXPECT_FALSE(preview().visible());
}

} // namespace
