/*
 * Drives a track bar with synthetic keys, mouse events and direct property writes, and checks
 * which of them reach its event handlers, how positions map to pixels and what the marks change in
 * the picture. Each test, and each key case, builds a fresh SeekBar, so no position or log entry
 * carries over. User input is expected to end with a closing notice that repeats the final
 * position, whereas writes from the program stay silent.
 */
#include "ui/TForm.h"
#include "ui/TTrackBar.h"

#include <QApplication>
#include <QMouseEvent>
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
    // Must stay declared before `bar`: members are built in declaration order, and the bar's
    // constructor receives this form.
    TForm form;
    TTrackBar* bar = new TTrackBar(&form);
    std::vector<int> changes;

    SeekBar()
    {
        form.SetClientWidth(300);
        form.SetClientHeight(60);
        bar->SetBounds(0, 0, 177, 30);
        bar->SetMax(1000);
        bar->SetPageSize(10);
        bar->SetFrequency(50);
        bar->SetTickMarks(tmTopLeft);
        // Comes after SetMax, because a position is clamped to the range in force, and before
        // OnChange is set, so the log starts empty.
        bar->SetPosition(500);
        bar->OnChange = [this](TObject*) { changes.push_back(bar->Position()); };
        form.Show();
        QApplication::processEvents();
    }

    QSlider* slider() const { return static_cast<QSlider*>(bar->Widget()); }

    QPoint handleCentre() const
    {
        // QSlider's own initStyleOption is protected, so the option is filled by hand from the
        // slider's state. The style then computes the handle's rectangle, which keeps the drag
        // test free of pixel positions fixed for one style.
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
    // A page is the 10 set by SetPageSize, so page down gives 500 - 10 = 490. In the last case the
    // position cannot move, yet both notices are still expected, each with 1000.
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
        s.bar->SetPosition(c.start);
        QTest::keyClick(s.slider(), c.key);
        EXPECT_EQ(s.changes, c.changes) << c.name;
    }
}

TEST(TrackBar, ClickInTheChannelStepsThenCloses)
{
    SeekBar s;
    // Three pixels from the right end and halfway down the 30-pixel bar: right of the handle,
    // which stands mid-channel at 500. The size of the step is left open; only its direction is
    // checked.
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
    QTest::mouseRelease(s.slider(), Qt::LeftButton, {}, start + QPoint(40, 0));
    // One notice for each move and one for the release; the press adds none. The release happens
    // where the last move ended, so it repeats that position.
    ASSERT_EQ(s.changes.size(), 3u);
    EXPECT_GT(s.changes[0], 500);
    EXPECT_GT(s.changes[1], s.changes[0]);
    EXPECT_EQ(s.changes[2], s.changes[1]);
    EXPECT_EQ(s.bar->Position(), s.changes[2]);
}

TEST(TrackBar, ProgramWritesNeverRunOnChange)
{
    SeekBar s;
    // Order matters, since each write starts from the state the previous one left: position 700,
    // then 5000 clamped to 1000, then Max 300 pulls it to 300, then Min 400 lifts both Max and
    // position to 400.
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
    s.bar->SetMax(250);
    EXPECT_EQ(s.bar->Position(), 250);
}

TEST(TrackBar, TypedCharacterReachesOnKeyPressByReference)
{
    SeekBar s;
    std::vector<char> typed;
    s.bar->OnKeyPress = [&](TObject*, char& key) { typed.push_back(key); };
    QTest::keyClick(s.slider(), Qt::Key_Space, {}, -1);
    // An arrow key produces no character, so only the space may appear in the log.
    QTest::keyClick(s.slider(), Qt::Key_Right);
    EXPECT_EQ(typed, std::vector<char>{' '});
}

// The seek bar's columns as drawn: how many pixels of column x differ
// between two pictures of the bar.
int changedPixels(const QImage& before, const QImage& after, int x)
{
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        changed += before.pixel(x, y) != after.pixel(x, y);
    return changed;
}

TEST(TrackBar, MarksAreDrawnOverTheTickMarksWhichStay)
{
    SeekBar s;
    // Parks the handle at the left end, away from the columns compared below.
    s.bar->SetPosition(0);
    s.slider()->grab(); // the style draws its first picture a shade apart
    const QImage plain = s.slider()->grab().toImage();
    // 50 and 950 are tick positions too (Frequency 50); 425 lies between ticks.
    s.bar->SetMarks({425, 950});
    EXPECT_EQ(s.bar->Marks(), (std::vector<int>{425, 950}));
    const QImage marked = s.slider()->grab().toImage();
    for (const int mark : {425, 950})
        EXPECT_GT(changedPixels(plain, marked, s.bar->XOf(mark)), 0) << "mark at " << mark;
    // A tick without a mark is drawn as before.
    const int tick = s.bar->XOf(600);
    EXPECT_EQ(changedPixels(plain, marked, tick), 0);
    bool tickDrawn = false;
    // Twenty tick intervals share at most 177 pixels, under 9 each, so the column 3 pixels on lies
    // between two ticks. Without this check, the comparison above would also pass if no tick were
    // drawn at all.
    for (int y = 0; y < plain.height(); ++y)
        tickDrawn = tickDrawn || plain.pixel(tick, y) != plain.pixel(tick + 3, y);
    EXPECT_TRUE(tickDrawn) << "the tick at 600 is there to compare";
    s.bar->SetMarks({});
    EXPECT_EQ(s.slider()->grab().toImage(), plain);
}

TEST(TrackBar, PositionsAndPlacesMatchAcrossTheChannel)
{
    SeekBar s;
    // With Max at 1000, several positions would share one pixel and the round trip could not be
    // exact.
    s.bar->SetMax(100); // more than a pixel a position, so that every one can be pointed at
    for (const int position : {0, 1, 25, 50, 99, 100})
        EXPECT_EQ(s.bar->PositionAt(s.bar->XOf(position)), position);
    EXPECT_LT(s.bar->XOf(25), s.bar->XOf(50));
    EXPECT_EQ(s.bar->PositionAt(-50), 0);
    EXPECT_EQ(s.bar->PositionAt(s.bar->Width() + 50), 100);
}

// The pointer moving to x over the slider with |buttons| held, as Qt delivers it.
void moveOver(QSlider* slider, int x, Qt::MouseButtons buttons = Qt::NoButton)
{
    const QPointF at(x, 15);
    // The first button argument is the one that caused the event, none for a move; `buttons` holds
    // those kept down, which tells a drag from a hover.
    QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, buttons, {});
    QApplication::sendEvent(slider, &move);
}

TEST(TrackBar, HoverFollowsThePointerUntilItLeavesOrPresses)
{
    SeekBar s;
    s.bar->SetMax(100);
    std::vector<std::pair<int, int>> hovers;
    int ends = 0;
    s.bar->OnHover = [&](TObject*, int position, int x) { hovers.emplace_back(position, x); };
    s.bar->OnHoverEnd = [&](TObject*) { ++ends; };
    const int x = s.bar->XOf(25);
    moveOver(s.slider(), x);
    ASSERT_EQ(hovers.size(), 1u);
    EXPECT_EQ(hovers.back(), std::make_pair(25, x));
    EXPECT_EQ(ends, 0);

    QTest::mousePress(s.slider(), Qt::LeftButton, {}, QPoint(x, 15));
    EXPECT_EQ(ends, 1) << "pressing ends the hover";
    moveOver(s.slider(), x + 10, Qt::LeftButton);
    EXPECT_EQ(hovers.size(), 1u) << "a drag is no hover";
    QTest::mouseRelease(s.slider(), Qt::LeftButton, {}, QPoint(x + 10, 15));

    moveOver(s.slider(), s.bar->XOf(50));
    ASSERT_EQ(hovers.size(), 2u);
    EXPECT_EQ(hovers.back().first, 50);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(s.slider(), &leave);
    EXPECT_EQ(ends, 2);
    // No hover is open at this second leave, so the count must stay at 2.
    QApplication::sendEvent(s.slider(), &leave);
    EXPECT_EQ(ends, 2) << "one end a hover";
}

} // namespace
