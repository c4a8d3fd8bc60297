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

struct KeyCase {
    unsigned short key;
    TShiftState shift;
    char typed;
    std::optional<PlayerAction> action;
};

TEST(ShortcutAction, MapsTheKeysOfOtherPlayersAndLeavesTheRest)
{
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
        EXPECT_EQ(ShortcutAction(c.key, c.shift, c.typed), c.action)
            << "key " << c.key << " typed " << int(c.typed);
    }
}

TEST(OnScreenTexts, SayWhatChanged)
{
    const std::vector<MediaTrack> tracks = {
        {"eng", "", true, false}, {"", "Commentary", false, false}, {"", "", false, false}};
    EXPECT_EQ(SoundText(45, false), "Volume 45 %");
    EXPECT_EQ(SoundText(45, true), "Muted");
    EXPECT_EQ(TrackText("Subtitles", 0, tracks), "Subtitles 1/3: eng");
    EXPECT_EQ(TrackText("Subtitles", 1, tracks), "Subtitles 2/3: Commentary");
    EXPECT_EQ(TrackText("Audio", 2, tracks), "Audio 3/3");
    EXPECT_EQ(TrackText("Subtitles", -1, tracks), "Subtitles off");
    EXPECT_EQ(TrackText("Subtitles", 3, tracks), "Subtitles off");
    EXPECT_EQ(DeinterlaceText(tarnview::media::DeinterlaceMode::Auto), "Deinterlace: auto");
    EXPECT_EQ(DeinterlaceText(tarnview::media::DeinterlaceMode::On), "Deinterlace: on");
    EXPECT_EQ(DeinterlaceText(tarnview::media::DeinterlaceMode::Off), "Deinterlace: off");
    EXPECT_EQ(BufferingText(0), "Buffering 0 %");
    EXPECT_EQ(BufferingText(45), "Buffering 45 %");
}

class PlayerKeysWindows : public PlayerForms {
protected:
    static void storeNumber(const std::string& name, std::uint32_t number)
    {
        TRegistry registry;
        registry.OpenKey("Software\\Tarnview\\Startup", true);
        registry.WriteNumber(name, number);
    }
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
        QWidget* focus = window->focusWidget();
        QTest::keyClick(focus ? focus : window, key, modifiers);
    }
};

TEST_F(PlayerKeysWindows, VolumeAndMuteLastAcrossStartsAndDamageMeansFull)
{
    storeString("Volume", "loud");
    storeNumber("Muted", 1);
    start({});
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 100);
    EXPECT_TRUE(Form1->MediaPlayer1->Muted());
    Form1->Keys->SetVolume(45);
    Form1->Close();
    TearDown();

    start({});
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 45);
    EXPECT_FALSE(Form1->MediaPlayer1->Muted());
    TearDown();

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
    ASSERT_TRUE(Form1->MediaPlayer1->OnBuffering) << "the media player's waits reach the keys";
    const auto shows = [&](const std::string& text) {
        return QTest::qWaitFor([&] { return keys.ShownText() == text; }, 10000);
    };

    // A wait too short to notice, as after each seek, shows nothing.
    keys.BufferingChanged(nullptr, 0);
    keys.BufferingChanged(nullptr, 100);
    QTest::qWait(2 * PlayerKeys::kBufferingDelayMs);
    EXPECT_EQ(keys.ShownText(), "");

    keys.BufferingChanged(nullptr, 0);
    keys.BufferingChanged(nullptr, 12);
    EXPECT_EQ(keys.ShownText(), "");
    ASSERT_TRUE(shows("Buffering 12 %"));
    keys.BufferingChanged(nullptr, 45);
    EXPECT_EQ(keys.ShownText(), "Buffering 45 %");
    // Longer than a passing text shows, it stays.
    QTest::qWait(TOnScreenText::kShowMilliseconds + 500);
    EXPECT_EQ(keys.ShownText(), "Buffering 45 %");
    keys.BufferingChanged(nullptr, 100);
    EXPECT_EQ(keys.ShownText(), "");
    EXPECT_EQ(Form1->MediaPlayer1->BufferingPercent(), 100);
}

// The keys work where the space bar works: on the seek bar, which has the
// focus, whose own keys still move it, and in full screen.
TEST_F(PlayerKeysWindows, KeysWorkOnTheSeekBarAndInFullScreen)
{
    start({m_clips.quadrantVideo().string()});
    Form1->Show();
    Form1->Keys->SetVolume(50);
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
    type(Form2, Qt::Key_0);
    EXPECT_FALSE(Form1->MediaPlayer1->Muted());
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 55);
    type(Form2, Qt::Key_Escape);
    EXPECT_FALSE(Form2->Visible());
    type(Form1, Qt::Key_F11);
    EXPECT_TRUE(Form2->Visible());
    type(Form2, Qt::Key_F11);
    EXPECT_FALSE(Form2->Visible());
}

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
        QApplication::sendEvent(panel, &wheel);
    };
    turn(120);
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 55);
    turn(-240);
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 45);
    turn(60); // half a notch from a touchpad: nothing yet
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 45);
    turn(60);
    EXPECT_EQ(Form1->MediaPlayer1->Volume(), 50);
}

} // namespace
