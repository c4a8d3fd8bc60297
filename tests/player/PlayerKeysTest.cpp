/*
 * Checks the player's keys from the key press to what the player does and what the screen says.
 * Tables first test the plain functions that pick an action, work out a speed or word a text,
 * without a window. The window tests then send Qt events to the focused widget and read the
 * outcome from the media player and from the text shown over the picture. Volume and mute are
 * stored in the registry and carry over from one start to the next, so a test that counts on a
 * volume sets it first.
 */
#include "player/PlayerKeys.h"
#include "association/AscMainForm.h"
#include "media/TMediaPlayer.h"
#include "player/FullPanel.h"
#include "player/TarnviewMain.h"
#include "registry/TRegistry.h"
#include "rtl/CommandLine.h"
#include "ui/TApplication.h"
#include "ui/TPanel.h"
#include "ui/TTrackBar.h"

#include "PlayerForms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using tarnview::media::MediaTrack;

// One key press: the key's code (0 where the row goes by the character alone), the modifiers held,
// the character typed (0 for none) and the action expected, nullopt when the press is left to
// others.
struct KeyCase {
    unsigned short key;
    TShiftState shift;
    char typed;
    std::optional<PlayerAction> action;
};

// The modifiers count as much as the key: Ctrl with '-' moves the sound, while a bare '-' does
// nothing, and 'V' with Shift is not 'v'. A press that gives nullopt must still reach the widget
// or menu it belongs to.
TEST(ShortcutAction, MapsTheKeysOfOtherPlayersAndLeavesTheRest)
{
    // With Ctrl a letter types a control character, its place in the alphabet: 15 for O, 17 for Q,
    // 6 for F. Both '+' and '=' mean AudioLater, so it works with or without Shift where they
    // share a key.
    const KeyCase cases[] = {
        {'V', {}, 'v', PlayerAction::ToggleSubtitles},
        {'J', {}, 'j', PlayerAction::NextSubtitles},
        {'J', {ssShift}, 'J', PlayerAction::PreviousSubtitles},
        {'3', {ssShift}, '#', PlayerAction::NextAudio},
        {'D', {}, 'd', PlayerAction::CycleDeinterlace},
        {'9', {}, '9', PlayerAction::VolumeDown},
        {0, {}, '/', PlayerAction::VolumeDown},
        {'0', {}, '0', PlayerAction::VolumeUp},
        {0, {ssShift}, '*', PlayerAction::VolumeUp},
        {'M', {}, 'm', PlayerAction::ToggleMute},
        {'F', {}, 'f', PlayerAction::ToggleFullScreen},
        {0, {}, '[', PlayerAction::SlowerByATenth},
        {0, {}, ']', PlayerAction::FasterByATenth},
        {0, {ssShift}, '{', PlayerAction::HalveSpeed},
        {0, {ssShift}, '}', PlayerAction::DoubleSpeed},
        {8, {}, 8, PlayerAction::NormalSpeed},
        {0, {ssCtrl, ssShift}, '+', PlayerAction::AudioLater},
        {0, {ssCtrl}, '=', PlayerAction::AudioLater},
        {0, {ssCtrl}, '-', PlayerAction::AudioEarlier},
        {'Z', {}, 'z', PlayerAction::SubtitlesEarlier},
        {'X', {}, 'x', PlayerAction::SubtitlesLater},
        {0, {}, '-', std::nullopt},
        {'L', {}, 'l', PlayerAction::LoopStretch},
        {'L', {ssShift}, 'L', PlayerAction::LoopFile},
        {122, {}, 0, PlayerAction::ToggleFullScreen},
        {27, {}, 27, PlayerAction::LeaveFullScreen},
        {'O', {ssCtrl}, 15, PlayerAction::OpenFile},
        {'Q', {ssCtrl}, 17, PlayerAction::CloseWindow},
        {'.', {ssShift}, '>', PlayerAction::NextFile},
        {',', {ssShift}, '<', PlayerAction::PreviousFile},
        {'.', {ssCtrl, ssShift}, 0, std::nullopt},
        {'1', {ssShift}, '!', PlayerAction::PreviousChapter},
        {'2', {ssShift}, '@', PlayerAction::NextChapter},
        {'S', {}, 's', PlayerAction::Screenshot},
        {'S', {ssShift}, 'S', PlayerAction::ScreenshotWithoutSubtitles},
        // The player's own space bar, the seek bar's keys, the menus' Alt keys.
        {32, {}, ' ', std::nullopt},
        {37, {}, 0, std::nullopt},
        {39, {}, 0, std::nullopt},
        {33, {}, 0, std::nullopt},
        {'F', {ssAlt}, 'f', std::nullopt},
        {'F', {ssCtrl}, 6, std::nullopt},
        {'O', {ssCtrl, ssAlt}, 0, std::nullopt},
        {'V', {ssShift}, 'V', std::nullopt},
        {'D', {ssShift}, 'D', std::nullopt},
    };
    for (const KeyCase& c : cases) {
        // The character is printed as a number, since several rows type a control character or
        // none.
        EXPECT_EQ(ShortcutAction(c.key, c.shift, c.typed), c.action)
            << "key " << c.key << " typed " << int(c.typed);
    }
}

// A result is rounded to two decimals and kept within 0.25 and 4. So 1.46 a tenth faster is 1.606,
// shown as 1.61, while 3.8 would give 4.18 and stops at 4.
TEST(NextSpeed, StepsAsMpvDoesWithinAQuarterAndFourTimes)
{
    struct Case {
        double from;
        PlayerAction action;
        double to;
    };
    const Case cases[] = {
        {1.0, PlayerAction::FasterByATenth, 1.1},
        {1.46, PlayerAction::FasterByATenth, 1.61}, // the fifth step from 1
        {1.0, PlayerAction::SlowerByATenth, 0.9},
        {0.27, PlayerAction::SlowerByATenth, 0.25},
        {0.25, PlayerAction::SlowerByATenth, 0.25},
        {3.8, PlayerAction::FasterByATenth, 4.0},
        {1.0, PlayerAction::HalveSpeed, 0.5},
        {0.5, PlayerAction::HalveSpeed, 0.25},
        {0.25, PlayerAction::HalveSpeed, 0.25},
        {1.5, PlayerAction::DoubleSpeed, 3.0},
        {3.0, PlayerAction::DoubleSpeed, 4.0},
        {4.0, PlayerAction::DoubleSpeed, 4.0},
        {0.25, PlayerAction::NormalSpeed, 1.0},
        {4.0, PlayerAction::NormalSpeed, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(NextSpeed(c.from, c.action), c.to) << c.from << " " << int(c.action);
    // Each step starts from the rounded result of the one before: 1.1, 1.21, 1.33, 1.46, 1.61.
    // Without rounding the fifth would be 1.61051 and the comparison would fail.
    double speed = 1.0;
    for (int i = 0; i < 5; ++i)
        speed = NextSpeed(speed, PlayerAction::FasterByATenth);
    EXPECT_DOUBLE_EQ(speed, 1.61);
}

TEST(OnScreenTexts, SayWhatChanged)
{
    // A track with a language, one with a title and one with neither, which is named by its number
    // alone.
    const std::vector<MediaTrack> tracks = {
        {"eng", "", true, false}, {"", "Commentary", false, false}, {"", "", false, false}};
    EXPECT_EQ(SoundText(45, false), "Volume 45 %");
    // Muted replaces the figure, although the volume of 45 is still set.
    EXPECT_EQ(SoundText(45, true), "Muted");
    EXPECT_EQ(TrackText("Subtitles", 0, tracks), "Subtitles 1/3: eng");
    EXPECT_EQ(TrackText("Subtitles", 1, tracks), "Subtitles 2/3: Commentary");
    EXPECT_EQ(TrackText("Audio", 2, tracks), "Audio 3/3");
    // An index outside the list, below it or just past its end, reads as no track chosen.
    EXPECT_EQ(TrackText("Subtitles", -1, tracks), "Subtitles off");
    EXPECT_EQ(TrackText("Subtitles", 3, tracks), "Subtitles off");
    EXPECT_EQ(DeinterlaceText(tarnview::media::DeinterlaceMode::Auto), "Deinterlace: auto");
    EXPECT_EQ(DeinterlaceText(tarnview::media::DeinterlaceMode::On), "Deinterlace: on");
    EXPECT_EQ(DeinterlaceText(tarnview::media::DeinterlaceMode::Off), "Deinterlace: off");
    EXPECT_EQ(BufferingText(0), "Buffering 0 %");
    EXPECT_EQ(BufferingText(45), "Buffering 45 %");
    EXPECT_EQ(SpeedText(1.5), "Speed 1.50x");
    EXPECT_EQ(SpeedText(0.25), "Speed 0.25x");
    // A delay above zero carries a plus sign, so that its direction can be read; zero has no sign.
    EXPECT_EQ(DelayText("Audio", 200), "Audio delay +200 ms");
    EXPECT_EQ(DelayText("Subtitle", -100), "Subtitle delay -100 ms");
    EXPECT_EQ(DelayText("Audio", 0), "Audio delay 0 ms");
    EXPECT_EQ(LoopStartText(12'400), "Loop A 0:12.400");
    // Minutes are not carried into hours: 3'725'007 ms is 3725 s and 7 ms, which is 62 minutes, 5
    // seconds and 7 ms.
    EXPECT_EQ(LoopStartText(3'725'007), "Loop A 62:05.007");
}

// Adds to the three windows a way to plant stored settings before a start and to type into
// whichever window is in use.
class PlayerKeysWindows : public PlayerForms {
protected:
    // Must run before start(), which is when the player takes up the stored values.
    static void storeNumber(const std::string& name, std::uint32_t number)
    {
        TRegistry registry;
        registry.OpenKey("Software\\Tarnview\\Startup", true);
        registry.WriteNumber(name, number);
    }
    // Writes under the same key as storeNumber, so a test can leave text where the player expects
    // a number.
    static void storeString(const std::string& name, const std::string& text)
    {
        TRegistry registry;
        registry.OpenKey("Software\\Tarnview\\Startup", true);
        registry.WriteString(name, text);
    }

    // A key typed into the widget that has the focus in the window, as Qt
    // delivers it.
    static void type(TForm* form, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* window = form->Widget();
        QApplication::setActiveWindow(window);
        // A window in which nothing has the focus gets the key itself.
        QWidget* focus = window->focusWidget();
        QTest::keyClick(focus ? focus : window, key, modifiers);
    }
    // A character typed with Shift, which Qt's test keys do not make upper case.
    static void typeShifted(TForm* form, char character)
    {
        QWidget* window = form->Widget();
        QApplication::setActiveWindow(window);
        QWidget* focus = window->focusWidget();
        QTest::keyClick(focus ? focus : window, character, Qt::ShiftModifier);
    }
};

// The two settings are judged apart: the damaged volume falls back to 100 while the valid mute
// beside it is still honoured.
TEST_F(PlayerKeysWindows, VolumeAndMuteLastAcrossStartsAndDamageMeansFull)
{
    storeString("Volume", "loud");
    storeNumber("Muted", 1);
    start({});
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 100);
    EXPECT_TRUE(Form1->MediaPlayer1->Muted());
    // Setting a volume also lifts the mute, which is why the next start is not muted.
    Form1->Keys->SetVolume(45);
    Form1->Close();
    // Called by hand to delete the forms before the next start. The test framework calls it once
    // more at the end, for the forms of the last start.
    TearDown();

    start({});
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 45);
    EXPECT_FALSE(Form1->MediaPlayer1->Muted());
    TearDown();

    // A number of the right type but above 100 also ends at full volume.
    storeNumber("Volume", 250);
    start({});
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 100);
}

// A wait for a web server shows its figure over the picture once it has
// lasted a moment, follows the figure, stays, and goes when the wait ends.
TEST_F(PlayerKeysWindows, BufferingShowsWhileAWaitLasts)
{
    start({m_clips.quadrantVideo().string()});
    Form1->Show();
    PlayerKeys& keys = *Form1->Keys;
    // The calls below go straight to the keys, so this alone checks that the player is connected
    // to them.
    ASSERT_TRUE(Form1->MediaPlayer1->OnBuffering) << "the media player's waits reach the keys";
    // Polls for up to 10 s and handles events meanwhile, without which the delayed text could not
    // appear.
    const auto shows = [&](const std::string& text) {
        return QTest::qWaitFor([&] { return keys.ShownText() == text; }, 10000);
    };

    // A wait too short to notice, as after each seek, shows nothing.
    keys.BufferingChanged(nullptr, 0);
    // 100 ends the wait before the delay is over, so the text that was due must be dropped.
    // Waiting twice the delay gives a text that was not dropped time to show.
    keys.BufferingChanged(nullptr, 100);
    QTest::qWait(2 * PlayerKeys::kBufferingDelayMs);
    EXPECT_EQ(keys.ShownText(), "");

    keys.BufferingChanged(nullptr, 0);
    // The figure changes before the text is due. Nothing shows yet, and when the text comes it has
    // the latest figure, 12, not the 0 the wait began with.
    keys.BufferingChanged(nullptr, 12);
    EXPECT_EQ(keys.ShownText(), "");
    ASSERT_TRUE(shows("Buffering 12 %"));
    // Once the text is up, a new figure replaces it at once, without a second delay.
    keys.BufferingChanged(nullptr, 45);
    EXPECT_EQ(keys.ShownText(), "Buffering 45 %");
    // Longer than a passing text shows, it stays.
    QTest::qWait(TOnScreenText::kShowMilliseconds + 500);
    EXPECT_EQ(keys.ShownText(), "Buffering 45 %");
    keys.BufferingChanged(nullptr, 100);
    EXPECT_EQ(keys.ShownText(), "");
    // The player took no part in the waits made up above, so its own figure still says that
    // nothing is being waited for.
    EXPECT_EQ(Form1->MediaPlayer1->BufferingPercent(), 100);
}

// The keys work where the space bar works: on the seek bar, which has the
// focus, whose own keys still move it, and in full screen.
TEST_F(PlayerKeysWindows, KeysWorkOnTheSeekBarAndInFullScreen)
{
    start({m_clips.quadrantVideo().string()});
    Form1->Show();
    // A known start for the steps of 5 below: 45 after '9', 50 after '*', and 55 after '0' in full
    // screen.
    Form1->Keys->SetVolume(50);
    // While the film is paused the bar moves only by key, so the right arrow below can be checked
    // as exactly one unit.
    Form1->pauseClick(nullptr);
    QApplication::setActiveWindow(Form1->Widget());
    Form1->TrackBar1->SetFocus();
    ASSERT_TRUE(Form1->TrackBar1->Focused());

    type(Form1, Qt::Key_9);
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 45);
    EXPECT_EQ(Form1->Keys->ShownText(), "Volume 45 %");
    type(Form1, Qt::Key_Asterisk);
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 50);
    type(Form1, Qt::Key_M);
    EXPECT_TRUE(Form1->MediaPlayer1->Muted());
    EXPECT_EQ(Form1->Keys->ShownText(), "Muted");

    // The arrow is no shortcut, so it must pass through to the bar that has the focus.
    const int before = Form1->TrackBar1->Position();
    type(Form1, Qt::Key_Right);
    EXPECT_EQ(Form1->TrackBar1->Position(), before + 1);

    // Round the deinterlacing modes and back to the one every file opens in.
    for (const char* text : {"Deinterlace: on", "Deinterlace: off", "Deinterlace: auto"}) {
        type(Form1, Qt::Key_D);
        EXPECT_EQ(Form1->Keys->ShownText(), text);
    }
    EXPECT_EQ(Form1->MediaPlayer1->Deinterlace(), tarnview::media::DeinterlaceMode::Auto);

    type(Form1, Qt::Key_F);
    ASSERT_TRUE(Form2->Visible());
    // Typed into the full-screen window, yet it acts on the same player: the volume goes from 50
    // to 55, and turning it up also ends the mute.
    type(Form2, Qt::Key_0);
    EXPECT_FALSE(Form1->MediaPlayer1->Muted());
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 55);
    // Escape only leaves full screen, while F11 below goes both ways.
    type(Form2, Qt::Key_Escape);
    EXPECT_FALSE(Form2->Visible());
    type(Form1, Qt::Key_F11);
    EXPECT_TRUE(Form2->Visible());
    type(Form2, Qt::Key_F11);
    EXPECT_FALSE(Form2->Visible());
}

// The speed keys act on the open file, and Speed > Normal ends the speed;
// the next file opens at 1x.
TEST_F(PlayerKeysWindows, SpeedKeysChangeTheSpeedOfTheOpenFileOnly)
{
    start({m_clips.quadrantVideo().string()});
    Form1->Show();
    QApplication::setActiveWindow(Form1->Widget());
    Form1->TrackBar1->SetFocus();
    for (int i = 0; i < 5; ++i)
        type(Form1, Qt::Key_BracketRight);
    EXPECT_DOUBLE_EQ(Form1->MediaPlayer1->Speed(), 1.61);
    EXPECT_EQ(Form1->Keys->ShownText(), "Speed 1.61x");
    // Half of 1.61 is 0.805, which is rounded up to 0.81.
    type(Form1, Qt::Key_BraceLeft, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(Form1->MediaPlayer1->Speed(), 0.81);
    type(Form1, Qt::Key_Backspace);
    EXPECT_DOUBLE_EQ(Form1->MediaPlayer1->Speed(), 1.0);
    EXPECT_EQ(Form1->Keys->ShownText(), "Speed 1.00x");

    type(Form1, Qt::Key_BraceRight, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(Form1->MediaPlayer1->Speed(), 2.0);
    // Calls the menu item's handler directly; it must end a speed that was set by key.
    Form1->Normal1Click(nullptr);
    EXPECT_DOUBLE_EQ(Form1->MediaPlayer1->Speed(), 1.0);

    type(Form1, Qt::Key_BracketLeft);
    EXPECT_DOUBLE_EQ(Form1->MediaPlayer1->Speed(), 0.9);
    // Opening the same path again counts as a new file, so the 0.9 set just before must be gone.
    Form1->MediaPlayer1->SetFileName(m_clips.quadrantVideo().string());
    Form1->MediaPlayer1->Open();
    EXPECT_DOUBLE_EQ(Form1->MediaPlayer1->Speed(), 1.0);
}

// The delay keys act on the open file in steps of 100 ms; the next file
// opens with none.
TEST_F(PlayerKeysWindows, DelayKeysMoveTheSoundAndSubtitlesOfTheOpenFile)
{
    start({m_clips.quadrantVideo().string()});
    Form1->Show();
    QApplication::setActiveWindow(Form1->Widget());
    Form1->TrackBar1->SetFocus();
    // Two presses add up, 100 ms each, to 200.
    type(Form1, Qt::Key_Plus, Qt::ControlModifier);
    type(Form1, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(Form1->MediaPlayer1->AudioDelay(), 200);
    EXPECT_EQ(Form1->Keys->ShownText(), "Audio delay +200 ms");
    type(Form1, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(Form1->MediaPlayer1->AudioDelay(), 100);
    // The subtitles have a delay of their own: two steps earlier give -200 and one later -100,
    // while the sound keeps its 100.
    type(Form1, Qt::Key_Z);
    type(Form1, Qt::Key_Z);
    EXPECT_EQ(Form1->MediaPlayer1->SubtitleDelay(), -200);
    type(Form1, Qt::Key_X);
    EXPECT_EQ(Form1->MediaPlayer1->SubtitleDelay(), -100);
    EXPECT_EQ(Form1->Keys->ShownText(), "Subtitle delay -100 ms");

    // Both delays are away from zero at this point, 100 and -100, so the zeros below can only come
    // from opening the file.
    Form1->MediaPlayer1->SetFileName(m_clips.quadrantVideo().string());
    Form1->MediaPlayer1->Open();
    EXPECT_EQ(Form1->MediaPlayer1->AudioDelay(), 0);
    EXPECT_EQ(Form1->MediaPlayer1->SubtitleDelay(), 0);
}

// l marks A, then B and loops, then clears; L loops every file from now on.
TEST_F(PlayerKeysWindows, LoopKeysMarkAStretchAndLoopTheFile)
{
    using tarnview::media::LoopSpan;
    using tarnview::media::Milliseconds;
    start({m_clips.quadrantVideo().string()});
    Form1->Show();
    QApplication::setActiveWindow(Form1->Widget());
    Form1->TrackBar1->SetFocus();
    TMediaPlayer& player = *Form1->MediaPlayer1;
    // Moves to the place first, so that the mark is taken at a known time.
    const auto pressLAt = [&](int place) {
        player.SetPosition(place);
        type(Form1, Qt::Key_L);
    };
    // The first press only marks A. Loop stays empty until B is there, since one end makes no
    // stretch.
    pressLAt(1200);
    EXPECT_EQ(Form1->Keys->ShownText(), "Loop A 0:01.200");
    EXPECT_EQ(player.Loop(), std::nullopt);
    pressLAt(400); // B before A: the stretch between them
    EXPECT_EQ(Form1->Keys->ShownText(), "Loop A-B");
    // The ends are put in order whichever was marked first: A at 1200 and B at 400 give 400 to
    // 1200.
    EXPECT_EQ(player.Loop(), (LoopSpan{Milliseconds{400}, Milliseconds{1200}}));
    // With a stretch set, a third press clears it, wherever the film is.
    pressLAt(800);
    EXPECT_EQ(Form1->Keys->ShownText(), "Loop cleared");
    EXPECT_EQ(player.Loop(), std::nullopt);
    pressLAt(800);
    // A and B at the same place leave nothing to play between them, so the second press clears A
    // instead of starting a loop.
    pressLAt(800); // no stretch between them
    EXPECT_EQ(Form1->Keys->ShownText(), "Loop cleared");
    EXPECT_EQ(player.Loop(), std::nullopt);

    typeShifted(Form1, 'L');
    EXPECT_EQ(Form1->Keys->ShownText(), "Loop file: on");
    // Leaves A marked and B open, to show that opening a file drops the mark but keeps the loop of
    // the whole file.
    pressLAt(500); // A of this file only
    player.SetFileName(m_clips.quadrantVideo().string());
    player.Open();
    EXPECT_TRUE(player.LoopFile()) << "kept from file to file";
    EXPECT_EQ(player.LoopStart(), std::nullopt);
    typeShifted(Form1, 'L');
    EXPECT_EQ(Form1->Keys->ShownText(), "Loop file: off");
    EXPECT_FALSE(player.LoopFile());
}

// Qt counts 120 for one notch of a wheel, and a notch is worth 5 of volume: 120 takes 50 to 55,
// and -240 takes it down to 45.
TEST_F(PlayerKeysWindows, WheelOverThePictureChangesTheVolumeANotchAtATime)
{
    start({m_clips.quadrantVideo().string()});
    Form1->Show();
    Form1->Keys->SetVolume(50);
    const auto turn = [](int delta) {
        QWidget* panel = Form1->ScreenPanel->Widget();
        const QPointF at(10, 10);
        QWheelEvent wheel(at, panel->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent returns only once the panel has handled the event, so the volume can be read
        // right after it.
        QApplication::sendEvent(panel, &wheel);
    };
    turn(120);
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 55);
    turn(-240);
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 45);
    turn(60); // half a notch from a touchpad: nothing yet
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 45);
    // The two halves add up to 120, so the part of a notch left over from the last event must be
    // kept until the next.
    turn(60);
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 50);
}

} // namespace
