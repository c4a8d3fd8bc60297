/*
 * Tests the player's button bar from both sides: the sets of buttons the player reports and the
 * push buttons the user really sees. The fixture supplies a form, a player and a scripted device;
 * tests open a file, press buttons by mouse, key or click(), and then look at the player's mode or
 * at the calls the device recorded. Keyboard tests must show and activate the form first, since
 * focus does not reach a window that is not active.
 */
#include "MediaPlayerFixture.h"

#include "media/MediaButtonBar.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace tarnview::media::test {
namespace {

class ControlBarTest : public MediaPlayerFixture {
protected:
    // The cast is unchecked and relies on the player's widget being the bar itself.
    MediaButtonBar* bar() const { return static_cast<MediaButtonBar*>(player->Widget()); }
    QPushButton* button(TMPBtnType type) const { return bar()->button(type); }

    // Collects the state from the widgets, so a set that the player changed without updating the
    // screen is caught. The casts need the button types to run from 0 to kButtonCount − 1 without
    // gaps.
    TButtonSet enabledOnScreen() const
    {
        TButtonSet buttons;
        for (int i = 0; i < kButtonCount; ++i) {
            if (button(static_cast<TMPBtnType>(i))->isEnabled())
                buttons << static_cast<TMPBtnType>(i);
        }
        return buttons;
    }

    // The layout's seven buttons, as the player's form sets them.
    const TButtonSet kLayoutButtons{btPlay, btPause, btStop, btNext, btPrev, btStep, btBack};
};

// `reach` brings the freshly opened player into the mode the case is about; doing nothing leaves
// it stopped.
struct EnableCase {
    const char* name;
    const char* file;
    std::function<void(TMediaPlayer&)> reach;
    TButtonSet enabled;
};

TEST_F(ControlBarTest, AutoEnableEnablesWhatMakesSenseInTheMode)
{
    const EnableCase cases[] = {
        {"stopped video", "video.avi", [](TMediaPlayer&) {},
         TButtonSet{btPlay, btNext, btPrev, btStep, btBack}},
        {"playing video", "video.avi", [](TMediaPlayer& p) { p.Play(); },
         TButtonSet{btPause, btStop, btNext, btPrev, btStep, btBack}},
        {"paused video", "video.avi",
         [](TMediaPlayer& p) {
             p.Play();
             p.Pause();
         },
         TButtonSet{btPlay, btPause, btStop, btNext, btPrev, btStep, btBack}},
        {"stopped sound", "sound.wav", [](TMediaPlayer&) {}, TButtonSet{btPlay, btNext, btPrev}},
        {"playing sound", "sound.wav", [](TMediaPlayer& p) { p.Play(); },
         TButtonSet{btPause, btStop, btNext, btPrev}},
        {"closed", "video.avi", [](TMediaPlayer& p) { p.Close(); }, TButtonSet{}},
    };
    EXPECT_TRUE(enabledOnScreen().Empty()) << "no device yet";
    for (const auto& c : cases) {
        open(c.file);
        c.reach(*player);
        // The player's own set and the widgets are compared separately, because either can be
        // right while the other is stale.
        EXPECT_EQ(player->EnabledButtons(), c.enabled) << c.name;
        EXPECT_EQ(enabledOnScreen(), c.enabled) << c.name;
    }
}

TEST_F(ControlBarTest, TheEndOfTheMediaReenablesPlay)
{
    open("video.avi");
    player->Play();
    device->playToEnd();
    // The end is passed on through the event queue, so the buttons change only once the posted
    // events have been delivered.
    deliverPostedEvents();
    EXPECT_TRUE(button(btPlay)->isEnabled());
    EXPECT_FALSE(button(btStop)->isEnabled());
}

TEST_F(ControlBarTest, WithoutAutoEnableTheProgramChoosesTheEnabledButtons)
{
    player->SetAutoEnable(false);
    // Eject is never enabled in the automatic cases above, and Play would be disabled while
    // playing; both staying enabled shows that the mode no longer interferes.
    player->SetEnabledButtons({btPlay, btEject});
    open("video.avi");
    player->Play();
    EXPECT_EQ(player->EnabledButtons(), (TButtonSet{btPlay, btEject}));
    EXPECT_EQ(enabledOnScreen(), (TButtonSet{btPlay, btEject}));
}

TEST_F(ControlBarTest, VisibleButtonsShareTheWidthInOrder)
{
    EXPECT_EQ(player->VisibleButtons(), kAllButtons);
    player->SetVisibleButtons(kLayoutButtons);
    // Seven visible buttons share 210 pixels, which gives 30 each; hidden ones take no room.
    player->SetWidth(210);
    player->SetHeight(20);
    int left = 0;
    for (TMPBtnType type : {btPlay, btPause, btStop, btNext, btPrev, btStep, btBack}) {
        EXPECT_EQ(button(type)->geometry(), QRect(left, 0, 30, 20)) << type;
        left += 30;
    }
    EXPECT_TRUE(button(btRecord)->isHidden());
    EXPECT_TRUE(button(btEject)->isHidden());

    // A width that does not divide evenly is still filled to the last pixel.
    player->SetWidth(200);
    // 200 pixels divided by 7 is 28 with 4 left over, so equal widths would end at 196.
    // QRect::right() is the last pixel inside, hence 199 and not 200.
    EXPECT_EQ(button(btBack)->geometry().right(), 199);
}

TEST_F(ControlBarTest, OnClickRunsBeforeTheActionWhichDoDefaultCanCancel)
{
    open("video.avi");
    std::vector<TMPBtnType> clicked;
    std::vector<TMPModes> modeInHandler;
    bool allowDefault = true;
    // Notes the mode during the handler: finding mpStopped there while the player is playing
    // afterwards proves that the handler ran before the action.
    player->OnClick = [&](TObject* sender, TMPBtnType pressed, bool& DoDefault) {
        EXPECT_EQ(sender, player);
        EXPECT_TRUE(DoDefault);
        clicked.push_back(pressed);
        modeInHandler.push_back(player->Mode());
        DoDefault = allowDefault;
    };
    button(btPlay)->click();
    EXPECT_EQ(clicked, std::vector{btPlay});
    EXPECT_EQ(modeInHandler, std::vector{mpStopped});
    EXPECT_EQ(player->Mode(), mpPlaying);

    allowDefault = false;
    // The handler still runs for Stop, but with DoDefault cleared the player must go on playing.
    button(btStop)->click();
    EXPECT_EQ(clicked, (std::vector{btPlay, btStop}));
    EXPECT_EQ(player->Mode(), mpPlaying);
}

struct ButtonActionCase {
    TMPBtnType button;
    std::string deviceCall;
};

TEST_F(ControlBarTest, EachButtonRunsItsCommand)
{
    const ButtonActionCase cases[] = {
        {btPlay, "play"},   {btPause, "halt"},  {btStop, "halt"},    {btNext, "seek 10000"},
        {btPrev, "seek 0"}, {btStep, "step 1"}, {btBack, "step -1"},
    };
    // click() does nothing on a disabled button, so automatic enabling is turned off to let each
    // button be pressed in the same mode.
    player->SetAutoEnable(false);
    for (const auto& c : cases) {
        open("video.avi");
        // A place inside the media makes Next and Prev distinguishable: they seek to 10000 and 0,
        // and neither is where the player already stands.
        player->SetPosition(5'000);
        player->Play();
        player->SetFrames(1);
        // Play is pressed from the stopped state; the other commands are given while playing.
        if (c.button == btPlay)
            player->Stop();
        // Drops the calls made by the preparation above, so that the last call recorded comes from
        // the button.
        device->calls.clear();
        button(c.button)->click();
        ASSERT_FALSE(device->calls.empty()) << c.button;
        EXPECT_EQ(device->calls.back(), c.deviceCall) << c.button;
    }
}

TEST_F(ControlBarTest, ArrowKeysMoveTheFocusAndSpacePressesTheFocusedButton)
{
    player->SetVisibleButtons(kLayoutButtons);
    open("video.avi");
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    std::vector<TMPBtnType> clicked;
    player->OnClick = [&](TObject*, TMPBtnType pressed, bool&) { clicked.push_back(pressed); };
    // Counts key presses that reach the form's own handler; the bar has to consume the space key
    // itself.
    int formKeys = 0;
    form.OnKeyPress = [&](TObject*, char&) { ++formKeys; };

    player->SetFocus();
    EXPECT_EQ(bar()->focusedButton(), btPlay) << "the first button that can be pressed";
    // Stopped: Pause and Stop are disabled, so Right goes from Play to Next.
    QTest::keyClick(bar(), Qt::Key_Right);
    EXPECT_EQ(bar()->focusedButton(), btNext);
    QTest::keyClick(bar(), Qt::Key_Left);
    EXPECT_EQ(bar()->focusedButton(), btPlay);
    // Play is the first button, so Left has nowhere to go and must neither wrap round nor leave
    // the bar.
    QTest::keyClick(bar(), Qt::Key_Left);
    EXPECT_EQ(bar()->focusedButton(), btPlay) << "the focus stays inside the bar";
    EXPECT_TRUE(bar()->hasFocus());

    QTest::keyClick(bar(), Qt::Key_Space);
    EXPECT_EQ(clicked, std::vector{btPlay});
    EXPECT_EQ(player->Mode(), mpPlaying);
    EXPECT_EQ(formKeys, 0) << "the space key reached the form";
}

TEST_F(ControlBarTest, ADisabledFocusedButtonKeepsTheFocusAndIgnoresSpace)
{
    player->SetVisibleButtons(kLayoutButtons);
    open("video.avi");
    // In the middle of the media, so that an unwanted Next or Step would change the position and
    // be noticed.
    player->SetPosition(5'000);
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    std::vector<TMPBtnType> clicked;
    player->OnClick = [&](TObject*, TMPBtnType pressed, bool&) { clicked.push_back(pressed); };

    // A click on Play gives the bar the focus with Play focused; playing then
    // disables Play, and the focus must not wander to Next (the end of the
    // media) or Step.
    QTest::mouseClick(button(btPlay), Qt::LeftButton);
    ASSERT_EQ(player->Mode(), mpPlaying);
    EXPECT_TRUE(bar()->hasFocus());
    EXPECT_FALSE(button(btPlay)->isEnabled());
    EXPECT_EQ(bar()->focusedButton(), btPlay);
    const int placeBefore = player->Position();
    // Pressed repeatedly, because a first press that quietly moved the focus would only do harm on
    // the next one.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(bar(), Qt::Key_Space);
    EXPECT_EQ(clicked, std::vector{btPlay}) << "space pressed a button while Play was disabled";
    EXPECT_EQ(player->Mode(), mpPlaying);
    EXPECT_EQ(player->Position(), placeBefore);
    EXPECT_EQ(bar()->focusedButton(), btPlay);

    // Right moves on to the next button that can be pressed.
    QTest::keyClick(bar(), Qt::Key_Right);
    // While playing, Pause is enabled and comes right after Play, unlike in the stopped case,
    // where Right skips to Next.
    EXPECT_EQ(bar()->focusedButton(), btPause);
    QTest::keyClick(bar(), Qt::Key_Space);
    EXPECT_EQ(player->Mode(), mpPaused);
}

TEST_F(ControlBarTest, TheFocusedButtonIsDrawnWithACue)
{
    player->SetVisibleButtons(kLayoutButtons);
    open("video.avi");
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    player->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar()->hasFocus(); }));
    // Renders the button as it looks at this moment; comparing two images detects a focus cue
    // without depending on its style.
    const auto look = [&](TMPBtnType type) { return button(type)->grab().toImage(); };

    const QImage playFocused = look(btPlay);
    QTest::keyClick(bar(), Qt::Key_Right); // on to Next: Pause and Stop are disabled
    EXPECT_NE(look(btPlay), playFocused) << "Play looks the same without the focus";
    const QImage nextFocused = look(btNext);
    QTest::keyClick(bar(), Qt::Key_Left);
    EXPECT_NE(look(btNext), nextFocused) << "Next looks the same without the focus";
    // The cue must come back exactly as before, so moving the focus to and fro leaves no trace.
    EXPECT_EQ(look(btPlay), playFocused);
}

TEST_F(ControlBarTest, TheBarIsOneTabStop)
{
    player->SetVisibleButtons(kLayoutButtons);
    open("video.avi");
    // Parented to the form, whose widget deletes them. They stand on either side of the bar in the
    // tab order to show where Tab enters and leaves.
    auto* before = new QPushButton("before", form.Widget());
    auto* after = new QPushButton("after", form.Widget());
    QWidget::setTabOrder(before, bar());
    QWidget::setTabOrder(bar(), after);
    form.Show();
    QApplication::setActiveWindow(form.Widget());

    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(bar()->hasFocus());
    // From Play, a bar whose buttons were separate stops would move on to the next of them instead
    // of leaving.
    QTest::keyClick(bar(), Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus()) << "Tab went to another button of the bar";
}

} // namespace
} // namespace tarnview::media::test
