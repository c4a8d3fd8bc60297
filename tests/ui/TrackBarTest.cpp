/*
 * Drives a track bar with keys, mouse clicks, drags and writes from code, and compares the
 * positions that OnChange saw. User input gives a notice for each step and one more when the
 * action ends, while writes from code give none. The SeekBar fixture sets the range 0 to 1000 with
 * the position at 500 and shows the form, so a test starts with an empty list of changes.
 */
#include "ui/TForm.h"
#include "ui/TTrackBar.h"

#include <QApplication>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The seek bar as the player lays it out, on a shown form, with a log of
// the positions OnChange saw.
struct SeekBar {
    TForm form;
    TTrackBar* bar = new TTrackBar(&form);
    std::vector<int> changes;

    SeekBar()
    {
        form.SetClientWidth(300);
        form.SetClientHeight(60);
        bar->SetBounds(0, 0, 177, 30);
        // Set before the position, which is clamped to the maximum in force at the time of the
        // write.
        bar->SetMax(1000);
        bar->SetPageSize(10);
        bar->SetFrequency(50);
        bar->SetTickMarks(tmTopLeft);
        bar->SetPosition(500);
        bar->OnChange = [this](TObject*) { changes.push_back(bar->Position()); };
        form.Show();
        QApplication::processEvents();
    }

    QSlider* slider() const { return static_cast<QSlider*>(bar->Widget()); }

    // Asks the style where the handle is, in the slider's own coordinates, so the drag test does
    // not depend on one look. The option is filled by hand because QSlider's initStyleOption() is
    // protected.
    QPoint handleCentre() const
    {
        QStyleOptionSlider option;
        option.initFrom(slider());
        option.orientation = Qt::Horizontal;
        option.minimum = slider()->minimum();
        option.maximum = slider()->maximum();
        option.sliderPosition = slider()->sliderPosition();
        option.sliderValue = slider()->value();
        option.tickPosition = slider()->tickPosition();
        option.tickInterval = slider()->tickInterval();
        option.pageStep = slider()->pageStep();
        option.singleStep = slider()->singleStep();
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        return slider()
            ->style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider())
            .center();
    }
};

struct KeyCase {
    const char* name;
    int start;
    Qt::Key key;
    std::vector<int> changes; // the step notice, then the closing notice
};

TEST(TrackBar, EveryKeyNoticeAndItsClosingNoticeRunOnChange)
{
    // With a page size of 10, page down goes from 500 to 490 and page up to 510. The last case
    // starts at the maximum: the position cannot move, but both notices still come.
    const KeyCase cases[] = {
        {"right", 500, Qt::Key_Right, {501, 501}},
        {"left", 500, Qt::Key_Left, {499, 499}},
        {"page down", 500, Qt::Key_PageDown, {490, 490}},
        {"page up", 500, Qt::Key_PageUp, {510, 510}},
        {"home", 500, Qt::Key_Home, {0, 0}},
        {"end", 500, Qt::Key_End, {1000, 1000}},
        {"right at the end", 1000, Qt::Key_Right, {1000, 1000}},
    };
    for (const KeyCase& c : cases) {
        SeekBar s;
        // Leaves the list of changes empty, as a write from code runs no OnChange.
        s.bar->SetPosition(c.start);
        QTest::keyClick(s.slider(), c.key);
        EXPECT_EQ(s.changes, c.changes) << c.name;
    }
}

TEST(TrackBar, ClickInTheChannelStepsThenCloses)
{
    SeekBar s;
    // Three pixels from the right end is well clear of the handle, which stands at the middle. How
    // far the click steps is left open; it must only go up.
    QTest::mouseClick(s.slider(), Qt::LeftButton, {}, QPoint(s.slider()->width() - 3, 15));
    ASSERT_EQ(s.changes.size(), 2u);
    EXPECT_GT(s.changes.front(), 500);
    EXPECT_EQ(s.changes.back(), s.bar->Position());
}

TEST(TrackBar, DragNotifiesEveryMoveAndTheRelease)
{
    SeekBar s;
    const QPoint start = s.handleCentre();
    QTest::mousePress(s.slider(), Qt::LeftButton, {}, start);
    QTest::mouseMove(s.slider(), start + QPoint(20, 0));
    QTest::mouseMove(s.slider(), start + QPoint(40, 0));
    // Releases at the point of the last move, so the third notice repeats the second position.
    QTest::mouseRelease(s.slider(), Qt::LeftButton, {}, start + QPoint(40, 0));
    ASSERT_EQ(s.changes.size(), 3u);
    EXPECT_GT(s.changes[0], 500);
    EXPECT_GT(s.changes[1], s.changes[0]);
    EXPECT_EQ(s.changes[2], s.changes[1]);
    EXPECT_EQ(s.bar->Position(), s.changes[2]);
}

TEST(TrackBar, ProgramWritesNeverRunOnChange)
{
    SeekBar s;
    // The writes build on each other, so their order matters. The position goes to 700, then 5000
    // is clamped to 1000, a maximum of 300 pulls it down to 300, and a minimum of 400 lifts both
    // position and maximum to 400.
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"position", [&] { s.bar->SetPosition(700); }},
        {"position beyond max", [&] { s.bar->SetPosition(5000); }},
        {"max below position", [&] { s.bar->SetMax(300); }},
        {"min above position", [&] { s.bar->SetMin(400); }},
    };
    for (const auto& [name, write] : writes)
        write();
    EXPECT_TRUE(s.changes.empty());
    EXPECT_EQ(s.bar->Position(), 400);
    EXPECT_EQ(s.bar->Max(), 400);
}

TEST(TrackBar, PositionIsClampedIntoTheRange)
{
    SeekBar s;
    s.bar->SetPosition(-5);
    EXPECT_EQ(s.bar->Position(), 0);
    s.bar->SetPosition(1001);
    EXPECT_EQ(s.bar->Position(), 1000);
    // Lowering the maximum moves the position too, here from 1000 to 250.
    s.bar->SetMax(250);
    EXPECT_EQ(s.bar->Position(), 250);
}

TEST(TrackBar, TypedCharacterReachesOnKeyPressByReference)
{
    SeekBar s;
    std::vector<char> typed;
    s.bar->OnKeyPress = [&](TObject*, char& key) { typed.push_back(key); };
    QTest::keyClick(s.slider(), Qt::Key_Space, {}, -1);
    // An arrow key carries no character, so typed keeps just the blank from the space key.
    QTest::keyClick(s.slider(), Qt::Key_Right);
    EXPECT_EQ(typed, std::vector<char>{' '});
}

} // namespace
