#include "media/SeekPreview.h"
#include "media/TMediaPlayer.h"
#include "player/FullPanel.h"
#include "player/SeekBarHover.h"
#include "player/TarnviewMain.h"
#include "ui/TLabel.h"
#include "ui/TPanel.h"
#include "ui/TPointerWatch.h"
#include "ui/TScreen.h"
#include "ui/TTimer.h"
#include "ui/TTrackBar.h"

#include "PlayerForms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {

using tarnview::media::test::waitUntil;

class FullScreenControls : public PlayerForms {
protected:
    static void movePointer(QPoint to)
    {
        QTest::mouseMove(Form2->Widget()->windowHandle(), to);
        QApplication::processEvents();
    }
    static bool pointerHidden() { return Form2->Widget()->cursor().shape() == Qt::BlankCursor; }
    static bool controlsShow() { return Form2->ControlsPanel->Visible(); }
};

TEST_F(FullScreenControls, AMoveShowsTheSeekBarAndTimesUntilThePointerRests)
{
    start({m_clips.quadrantVideo().string()});
    Form1->Show();
    Form1->Fullscreen1Click(nullptr);
    ASSERT_TRUE(Form2->Visible());
    EXPECT_FALSE(controlsShow()) << "nothing over the picture before the mouse moves";

    movePointer({100, 100});
    ASSERT_TRUE(controlsShow());
    EXPECT_FALSE(pointerHidden());
    // Over the bottom of the picture, which keeps the whole screen.
    EXPECT_EQ(Form2->ControlsPanel->Left(), 0);
    EXPECT_EQ(Form2->ControlsPanel->Width(), Screen->Width());
    EXPECT_EQ(Form2->ControlsPanel->Top() + Form2->ControlsPanel->Height(), Screen->Height());
    EXPECT_EQ(Form2->ScreenPanel->Height(), Screen->Height());
    EXPECT_EQ(Form2->SeekBar->Max(), Form1->TrackBar1->Max());
    EXPECT_EQ(Form2->LengthLabel->Caption(), "00:02");

    // The bar seeks as the main window's does.
    Form2->SeekBar->SetFocus();
    Form1->Timer1->SetEnabled(false); // the place stays where the key puts it
    QTest::keyClick(Form2->SeekBar->Widget(), Qt::Key_Home);
    QTest::keyClick(Form2->SeekBar->Widget(), Qt::Key_Right);
    EXPECT_EQ(Form1->TrackBar1->Position(), 1);
    EXPECT_GE(Form1->MediaPlayer1->Position(), kTrackBarUnitMs);
    EXPECT_LT(Form1->MediaPlayer1->Position(), 1000);
    Form1->Timer1->SetEnabled(true);

    // At rest, bar and pointer go; a move brings both back.
    ASSERT_TRUE(waitUntil([] { return !controlsShow(); }));
    EXPECT_TRUE(pointerHidden());
    movePointer({200, 120});
    EXPECT_TRUE(controlsShow());
    EXPECT_FALSE(pointerHidden());

    // Leaving full screen leaves the pointer shown and the bar hidden for the
    // next time.
    Form1->OsizeClick(nullptr);
    EXPECT_FALSE(pointerHidden());
    Form1->Fullscreen1Click(nullptr);
    EXPECT_FALSE(controlsShow());
}

// The bar over the full-screen picture is the main window's in all but place:
// its chapter marks, and the preview of the place under the pointer.
TEST_F(FullScreenControls, TheBarMarksTheChaptersAndPreviewsThePlace)
{
    start({m_clips.quadrantVideoWithChapters().string()});
    Form1->Show();
    Form1->Fullscreen1Click(nullptr);
    movePointer({100, 100});
    ASSERT_TRUE(controlsShow());
    ASSERT_FALSE(Form1->TrackBar1->Marks().empty());
    EXPECT_EQ(Form2->SeekBar->Marks(), Form1->TrackBar1->Marks());

    QWidget* slider = Form2->SeekBar->Widget();
    const QPointF at(Form2->SeekBar->XOf(15), slider->height() / 2);
    QMouseEvent hover(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      {});
    QApplication::sendEvent(slider, &hover);
    auto& preview = Form1->Hover->Preview();
    ASSERT_TRUE(preview.visible());
    EXPECT_EQ(preview.caption(), "00:01 \u00b7 Lime and yellow");
    const QPoint barTop = slider->mapTo(Form2->Widget()->window(), QPoint(0, 0));
    EXPECT_LE(preview.geometry().bottom(), barTop.y()) << "above the full-screen bar";
    QEvent leaving(QEvent::Leave);
    QApplication::sendEvent(slider, &leaving);
    EXPECT_FALSE(preview.visible());
    Form1->OsizeClick(nullptr);
}

} // namespace
