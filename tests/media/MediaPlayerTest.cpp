/*
 * Drives a TMediaPlayer through scripted devices and checks its modes, positions, completion
 * notices and errors. A test opens a file by name through the fixture, calls commands on the
 * player, lets the scripted device report an end or a failure, and reads what came of it. Notices
 * and device reports are posted to the GUI thread, so a test has to call deliverPostedEvents
 * before it compares the collected notices. Many tests run a table of cases in one player, which
 * is why they open the file again and clear the notices between cases. The later tests open a web
 * address instead, where Open waits with the event loop running and can be broken off.
 */
#include "MediaPlayerFixture.h"

#include "rtl/Exception.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace tarnview::media::test {
namespace {

using Command = std::function<void(TMediaPlayer&)>;

struct NamedCommand {
    const char* name;
    Command run;
};

// Commands that need an open device. Length is among them although it is a query: it raises too,
// while Mode, Position and Capabilities answer with empty values. Open and Close are left out
// because both are allowed without a device. The web tests run the same table while an open is
// still waiting.
const NamedCommand kDeviceCommands[] = {
    {"Play", [](TMediaPlayer& p) { p.Play(); }},
    {"Pause", [](TMediaPlayer& p) { p.Pause(); }},
    {"Stop", [](TMediaPlayer& p) { p.Stop(); }},
    {"Next", [](TMediaPlayer& p) { p.Next(); }},
    {"Previous", [](TMediaPlayer& p) { p.Previous(); }},
    {"Step", [](TMediaPlayer& p) { p.Step(); }},
    {"Back", [](TMediaPlayer& p) { p.Back(); }},
    {"Position write", [](TMediaPlayer& p) { p.SetPosition(500); }},
    {"Length", [](TMediaPlayer& p) { (void)p.Length(); }},
};

class MediaPlayerTest : public MediaPlayerFixture {};

TEST_F(MediaPlayerTest, WithoutDeviceEveryCommandRaisesNoDeviceOpen)
{
    // Round 0 has a player that has not opened anything yet; round 1 has one whose device is gone.
    // Both must behave alike, so state left over from the closed device would show up in the
    // second round.
    for (int round = 0; round < 2; ++round) {
        for (const auto& command : kDeviceCommands) {
            try {
                command.run(*player);
                ADD_FAILURE() << command.name << " raised nothing, round " << round;
            } catch (const Exception& e) {
                // The text is compared as well as the type, since a different Exception would
                // otherwise pass for the missing device.
                EXPECT_EQ(e.Message(), "No MCI device open") << command.name;
            }
        }
        // Without a device, Close is harmless and the queries return neutral values instead of
        // raising.
        EXPECT_NO_THROW(player->Close());
        EXPECT_EQ(player->Mode(), mpNotReady);
        EXPECT_EQ(player->Position(), 0);
        EXPECT_TRUE(player->Capabilities().Empty());
        EXPECT_EQ(player->DisplayRect(), TRect{});
        EXPECT_TRUE(player->EnabledButtons().Empty());
        // The second round runs after a device was open and closed again.
        open("video.avi");
        player->Close();
    }
    deliverPostedEvents();
    // Refused commands must leave nothing in the queue, and a plain open and Close post no notice
    // unless Notify asks for one.
    EXPECT_TRUE(notices.empty());
}

TEST_F(MediaPlayerTest, OpenSetsFramesToATenthOfTheLengthAndReadsCapabilities)
{
    open("sound.wav");
    EXPECT_EQ(player->Length(), 12'345);
    // The tenth is an integer division that drops the remainder: 12345 / 10 gives 1234.
    EXPECT_EQ(player->Frames(), 1'234);
    EXPECT_EQ(player->Capabilities(), (TMPDevCapsSet{mpCanPlay}));
    EXPECT_EQ(player->Mode(), mpStopped);

    open("video.avi");
    EXPECT_EQ(player->Frames(), 1'000);
    // Stepping and windows come with the picture: the same player reported mpCanPlay alone for the
    // sound file before.
    EXPECT_EQ(player->Capabilities(), (TMPDevCapsSet{mpCanPlay, mpCanStep, mpUsesWindows}));

    // Capabilities describe the device open now: a sound file after a video
    // does not count as video.
    open("sound.wav");
    EXPECT_FALSE(player->Capabilities().Contains(mpUsesWindows));
}

TEST_F(MediaPlayerTest, LengthsBeyondIntMillisecondsStopAtTheLargestInt)
{
    // The device counts in 64 bits, but Length returns an int. A plain narrowing of this value
    // would not give the largest int, so the test tells clamping from truncation.
    media["endless.mid"] = {.length = Milliseconds{std::numeric_limits<int64_t>::max()},
                            .video = {}};
    open("endless.mid");
    EXPECT_EQ(player->Length(), std::numeric_limits<int>::max());
    // The tenth is taken from the clamped length, not from the device's own: 2147483647 / 10 gives
    // 214748364.
    EXPECT_EQ(player->Frames(), std::numeric_limits<int>::max() / 10);
}

TEST_F(MediaPlayerTest, FailedOpenRaisesTheDeviceTextAndLeavesNoDeviceOpen)
{
    open("video.avi");
    // Leaves a notice outstanding, so that the failed open has a running play to cut short.
    player->Play();
    try {
        open("missing.avi");
        ADD_FAILURE() << "Open raised nothing";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "missing.avi: the file does not exist");
    }
    // The first device is closed even though the second could not be opened; the player does not
    // fall back to the earlier file.
    EXPECT_EQ(player->Mode(), mpNotReady);
    // The text stays readable after the exception has been caught.
    EXPECT_EQ(player->ErrorMessage(), "missing.avi: the file does not exist");
    deliverPostedEvents();
    // Closing the first device cut its Play short.
    EXPECT_EQ(notices, std::vector<TMPNotifyValues>{nvAborted});
}

struct ModeCase {
    const char* name;
    std::vector<NamedCommand> commands;
    TMPModes mode;
    // Stopped on the frame a seek, a step or the end left on screen.
    bool holdsPlace = false;
};

TEST_F(MediaPlayerTest, ModesFollowTheCommands)
{
    const auto play = NamedCommand{"Play", [](TMediaPlayer& p) { p.Play(); }};
    const auto pause = NamedCommand{"Pause", [](TMediaPlayer& p) { p.Pause(); }};
    const auto stop = NamedCommand{"Stop", [](TMediaPlayer& p) { p.Stop(); }};
    const auto seek = NamedCommand{"seek", [](TMediaPlayer& p) { p.SetPosition(2'000); }};
    const auto step = NamedCommand{"Step", [](TMediaPlayer& p) { p.Step(); }};
    const auto next = NamedCommand{"Next", [](TMediaPlayer& p) { p.Next(); }};
    // Pause toggles: one after Play pauses, a second resumes, and one while stopped has no effect.
    // A seek or step holds its place, and a following Stop or Play gives it up, so the flag
    // depends on the last command and not on the whole sequence.
    const ModeCase cases[] = {
        {"opened", {}, mpStopped},
        {"playing", {play}, mpPlaying},
        {"paused", {play, pause}, mpPaused},
        {"resumed", {play, pause, pause}, mpPlaying},
        {"stopped", {play, stop}, mpStopped},
        {"pause while stopped does nothing", {pause}, mpStopped},
        {"a seek stops playing", {play, seek}, mpStopped, true},
        {"a seek stops a pause", {play, pause, seek}, mpStopped, true},
        {"a step stops playing", {play, step}, mpStopped, true},
        {"next stops playing", {play, next}, mpStopped, true},
        {"stop after a seek", {play, seek, stop}, mpStopped},
        {"playing after a step", {step, play}, mpPlaying},
    };
    for (const auto& c : cases) {
        // A fresh open puts each case back to stopped with no place held, whatever the case before
        // left behind.
        open("video.avi");
        for (const auto& command : c.commands)
            command.run(*player);
        EXPECT_EQ(player->Mode(), c.mode) << c.name;
        EXPECT_EQ(player->HoldsPlace(), c.holdsPlace) << c.name;
    }
    open("sound.wav");
    player->Play();
    player->Step();
    // Step stops a playing video, as the table above shows; for sound it must not even do that, or
    // a step would silence the file.
    EXPECT_EQ(player->Mode(), mpPlaying) << "a step without video does nothing";
}

// Which commands ask for a completion notice of their own, and what Notify
// changes for the next command only.
struct NoticeDefaultCase {
    const char* name;
    std::vector<NamedCommand> before; // run before Notify is set
    NamedCommand command;
    // Whether the command gives a notice when Notify was not set before it.
    bool asksByDefault;
};

TEST_F(MediaPlayerTest, CommandsAskForNoticesByDefaultOrAsNotifySays)
{
    const auto play = NamedCommand{"Play", [](TMediaPlayer& p) { p.Play(); }};
    // Playing whose own notice does not get in the way.
    const auto quietPlay = NamedCommand{"Play", [](TMediaPlayer& p) {
                                            // Turning Notify off covers this Play alone. With its
                                            // own notice, pausing it would add nvAborted to the
                                            // list and hide what the tested command did.
                                            p.SetNotify(false);
                                            p.Play();
                                        }};
    const auto pause = NamedCommand{"Pause", [](TMediaPlayer& p) { p.Pause(); }};
    // Only the two commands that start playback ask by default. Pause appears three times because
    // its default depends on the mode it meets: pausing and doing nothing stay quiet, resuming
    // asks as Play does.
    const NoticeDefaultCase cases[] = {
        {"seek", {}, {"seek", [](TMediaPlayer& p) { p.SetPosition(1'000); }}, false},
        {"pausing Pause", {quietPlay}, pause, false},
        {"Pause while stopped", {}, pause, false},
        {"Stop", {}, {"Stop", [](TMediaPlayer& p) { p.Stop(); }}, false},
        {"Next", {}, {"Next", [](TMediaPlayer& p) { p.Next(); }}, false},
        {"Previous", {}, {"Previous", [](TMediaPlayer& p) { p.Previous(); }}, false},
        {"Step", {}, {"Step", [](TMediaPlayer& p) { p.Step(); }}, false},
        {"Back", {}, {"Back", [](TMediaPlayer& p) { p.Back(); }}, false},
        {"Open", {}, {"Open", [](TMediaPlayer& p) { p.Open(); }}, false},
        {"Close", {}, {"Close", [](TMediaPlayer& p) { p.Close(); }}, false},
        {"Play", {}, play, true},
        {"resuming Pause", {quietPlay, pause}, pause, true},
    };
    // Unset differs from false: unset leaves the choice to the command's default, false silences
    // even Play.
    for (const std::optional<bool> notify :
         {std::optional<bool>{}, std::optional{true}, std::optional{false}}) {
        for (const auto& c : cases) {
            const std::string label = std::string(c.name) + ", Notify " +
                                      (notify ? (*notify ? "true" : "false") : "unset");
            open("video.avi");
            for (const auto& command : c.before)
                command.run(*player);
            // Empties the queue of whatever the preparing commands posted, so that the list holds
            // the tested command's notices alone.
            deliverPostedEvents();
            notices.clear();
            if (notify)
                player->SetNotify(*notify);
            c.command.run(*player);
            // Playback completes when the device reaches its end, so Play and a resuming Pause
            // need this push before their notice can come. The other commands leave the player in
            // another mode and complete without it.
            if (player->Mode() == mpPlaying)
                device->playToEnd();
            // Handlers must not run within the command that caused them; even playToEnd has only
            // queued its report at this point.
            EXPECT_TRUE(notices.empty()) << label << ": a notice ran inside the command";
            deliverPostedEvents();
            // For example, Play with Notify unset asks (true), Play with false does not, and Stop
            // with true does.
            const bool asks = notify.value_or(c.asksByDefault);
            EXPECT_EQ(notices, asks ? std::vector{nvSuccessful} : std::vector<TMPNotifyValues>{})
                << label;
            // The request applied to that command only.
            notices.clear();
            // After Close there is no device, and Stop would raise instead of testing anything.
            if (player->Mode() != mpNotReady) {
                // Stop asks for no notice by default, so any notice that arrives now comes from a
                // request that was not used up.
                player->Stop();
                deliverPostedEvents();
                EXPECT_TRUE(notices.empty()) << label << ": Notify outlived its command";
            }
        }
    }
}

TEST_F(MediaPlayerTest, QueriesLeaveTheNotifyRequestInPlace)
{
    open("video.avi");
    player->SetNotify(true);
    (void)player->Mode();
    (void)player->Position();
    (void)player->Length();
    (void)player->Capabilities();
    (void)player->DisplayRect();
    // Stop is silent by default. One nvSuccessful therefore shows that the request made before the
    // five queries was still waiting for a command.
    player->Stop();
    deliverPostedEvents();
    EXPECT_EQ(notices, std::vector{nvSuccessful});
}

struct CutShortCase {
    const char* name;
    Command command;
    // The notice the interrupted Play gives: nvAborted when the command halts or closes the
    // device, nvSuperseded when it moves to another place.
    TMPNotifyValues playEnds;
};

TEST_F(MediaPlayerTest, APlayCutShortByALaterCommandGivesItsNoticeOnce)
{
    const CutShortCase cases[] = {
        {"Pause", [](TMediaPlayer& p) { p.Pause(); }, nvAborted},
        {"Stop", [](TMediaPlayer& p) { p.Stop(); }, nvAborted},
        {"Close", [](TMediaPlayer& p) { p.Close(); }, nvAborted},
        {"seek", [](TMediaPlayer& p) { p.SetPosition(3'000); }, nvSuperseded},
        {"Next", [](TMediaPlayer& p) { p.Next(); }, nvSuperseded},
        {"Step", [](TMediaPlayer& p) { p.Step(); }, nvSuperseded},
    };
    for (const auto& c : cases) {
        open("video.avi");
        player->Play();
        c.command(*player);
        deliverPostedEvents();
        // One notice exactly. The second command adds none of its own, because none of these asks
        // by default.
        EXPECT_EQ(notices, std::vector{c.playEnds}) << c.name;
        notices.clear();
    }
}

TEST_F(MediaPlayerTest, PlayAgainSupersedesThenTheEndCompletes)
{
    open("video.avi");
    player->Play();
    player->SetPosition(1'000);
    player->Play();
    player->Play();
    device->playToEnd();
    deliverPostedEvents();
    // Three Plays give three notices in order: the seek supersedes the first, the third Play
    // supersedes the second, and the end of the media completes the third.
    EXPECT_EQ(notices, (std::vector{nvSuperseded, nvSuperseded, nvSuccessful}));
    // By the time the last notice is handled the player has already left mpPlaying, so a handler
    // that reads Mode sees the finished state.
    EXPECT_EQ(modesAtNotice.back(), mpStopped);
    EXPECT_EQ(player->Mode(), mpStopped);
    EXPECT_EQ(player->Position(), 10'000);
}

TEST_F(MediaPlayerTest, ADeviceFailureEndsThePlayWithAFailureNotice)
{
    open("video.avi");
    player->SetPosition(4'000);
    player->Play();
    device->fail("damaged packet");
    deliverPostedEvents();
    EXPECT_EQ(notices, std::vector{nvFailure});
    // A failure stops playback but keeps the device open and the position where it was, unlike a
    // failed open, which leaves mpNotReady.
    EXPECT_EQ(player->Mode(), mpStopped);
    EXPECT_EQ(player->Position(), 4'000);
    EXPECT_EQ(player->ErrorMessage(), "clip: damaged packet");
}

TEST_F(MediaPlayerTest, AnEndReportOvertakenByLaterCommandsIsIgnored)
{
    open("video.avi");
    player->Play();
    // Reported while the first Play runs, but delivered only after the seek and the second Play.
    // Taken at face value it would stop the second Play and complete it at once.
    device->playToEnd(); // reported, not yet delivered
    player->SetPosition(0);
    player->Play();
    deliverPostedEvents();
    EXPECT_EQ(player->Mode(), mpPlaying);
    // This is the first Play's notice, given by the seek. The late end report must not add
    // nvSuccessful.
    EXPECT_EQ(notices, std::vector{nvSuperseded});

    // A report from a device closed since reaches nobody.
    device->playToEnd();
    open("video.avi");
    player->Play();
    deliverPostedEvents();
    EXPECT_EQ(player->Mode(), mpPlaying);
}

struct ClosedDeviceReportCase {
    const char* name;
    std::function<void(ScriptedDevice&)> report;
    Command afterwards;
    TMPModes mode;
};

// A report made just before its device closed, still on its way to the GUI
// thread, must reach neither the control nor the device opened after it.
TEST_F(MediaPlayerTest, AReportFromADeviceClosedSinceIsDropped)
{
    const auto reachEnd = [](ScriptedDevice& d) { d.playToEnd(); };
    const auto fail = [](ScriptedDevice& d) { d.fail("damaged packet"); };
    const auto close = [](TMediaPlayer& p) { p.Close(); };
    const auto openAgain = [](TMediaPlayer& p) { p.Open(); };
    // Each report would change something if it got through: the end would complete the play, the
    // failure would set an error text and stop the player.
    const ClosedDeviceReportCase cases[] = {
        {"end, then Close", reachEnd, close, mpNotReady},
        {"failure, then Close", fail, close, mpNotReady},
        {"failure, then Open", fail, openAgain, mpStopped},
    };
    for (const auto& c : cases) {
        open("video.avi");
        player->Play();
        // The report has to be in the queue before the device closes, so this order is what
        // creates the overlap under test.
        c.report(*device);
        c.afterwards(*player);
        deliverPostedEvents();
        // The play was cut short by the closing, and that is its one notice; nvSuccessful or
        // nvFailure would mean the old report had been believed.
        EXPECT_EQ(notices, std::vector{nvAborted}) << c.name;
        EXPECT_EQ(player->ErrorMessage(), "") << c.name;
        EXPECT_EQ(player->Mode(), c.mode) << c.name;
        // The last case leaves a device open. Closing it and clearing the list gives the next case
        // a clean start.
        player->Close();
        notices.clear();
    }
}

TEST_F(MediaPlayerTest, PlayRewindsFromTheEndOnly)
{
    open("video.avi");
    player->SetPosition(6'000);
    player->Play();
    // The last call is a bare play: from the middle, Play adds no seek after the one SetPosition
    // made.
    EXPECT_EQ(device->calls.back(), "play");
    EXPECT_EQ(player->Position(), 6'000);

    device->playToEnd();
    deliverPostedEvents();
    // Drops the earlier calls, so the comparison below shows the rewind and its order: seek first,
    // then play.
    device->calls.clear();
    player->Play();
    EXPECT_EQ(device->calls, (std::vector<std::string>{"seek 0", "play"}));
    EXPECT_EQ(player->Mode(), mpPlaying);

    // Next goes to the end of the media, so this Play rewinds too, although nothing was played to
    // its end.
    player->Next();
    player->Play();
    EXPECT_EQ(player->Position(), 0);
    EXPECT_EQ(player->Mode(), mpPlaying);
}

TEST_F(MediaPlayerTest, PositionWritesSeekExactlyAndClampToTheMedia)
{
    open("video.avi");
    player->Play();
    player->SetPosition(2'500);
    EXPECT_EQ(player->Position(), 2'500);
    // Asks the device itself, so the seek must have halted it and not merely changed the player's
    // mode.
    EXPECT_FALSE(device->playing());
    // Positions outside the media are moved to the nearest end without raising: 99000 becomes
    // 10000, and -5 becomes 0.
    EXPECT_NO_THROW(player->SetPosition(99'000));
    EXPECT_EQ(player->Position(), 10'000);
    player->SetPosition(-5);
    EXPECT_EQ(player->Position(), 0);
    player->Next();
    EXPECT_EQ(player->Position(), 10'000);
    player->Previous();
    EXPECT_EQ(player->Position(), 0);
}

TEST_F(MediaPlayerTest, StepAndBackMoveFramesFrames)
{
    open("video.avi");
    player->SetPosition(5'000);
    player->Step(); // Frames is 1000 after the open
    // 1000 frames of 40 ms would be 40 s, far beyond the 10 s file, so this step ends at 10000.
    EXPECT_EQ(device->calls.back(), "step 1000");
    player->SetFrames(1);
    player->Step();
    player->Back();
    player->Back();
    EXPECT_EQ(device->calls.back(), "step -1");
    // The single Step at the end cannot go further, and the two Backs take 40 ms each: 10000 - 80
    // = 9920.
    EXPECT_EQ(player->Position(), 10'000 - 2 * 40);

    open("sound.wav");
    player->Step();
    player->Back();
    EXPECT_TRUE(device->calls.empty()) << "a device without video is not stepped";
}

TEST_F(MediaPlayerTest, DisplayRectIsTheNaturalSizeWhenTheDisplayIsAttached)
{
    // The display is set before any file is open; the open then has to attach the video to it.
    player->SetDisplay(panel);
    open("video.avi");
    EXPECT_EQ(player->DisplayRect(), (TRect{0, 0, 320, 240}));
    ASSERT_NE(device->sink(), nullptr);

    // Looks the surface up afresh on each call, as attaching and detaching change the panel's
    // children. Keeping a pointer from an earlier call could outlive the widget.
    const auto surfaces = [this] {
        return panel->Widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    };
    ASSERT_EQ(surfaces().size(), 1);
    EXPECT_EQ(surfaces().front()->geometry(), QRect(0, 0, 320, 240));

    player->SetDisplayRect({0, 0, 640, 480});
    EXPECT_EQ(player->DisplayRect(), (TRect{0, 0, 640, 480}));
    EXPECT_EQ(surfaces().front()->geometry(), QRect(0, 0, 640, 480));

    // An empty rectangle brings back the natural size instead of hiding the picture.
    player->SetDisplayRect({0, 0, 0, 0});
    EXPECT_EQ(player->DisplayRect(), (TRect{0, 0, 320, 240}));

    player->SetDisplayRect({0, 0, 100, 50});
    player->SetDisplay(panel); // attaching again starts at the natural size
    EXPECT_EQ(player->DisplayRect(), (TRect{0, 0, 320, 240}));
    // Attaching again must not leave a second surface beside the first.
    EXPECT_EQ(surfaces().size(), 1);

    player->SetDisplay(nullptr);
    EXPECT_TRUE(surfaces().isEmpty());
}

TEST_F(MediaPlayerTest, DisplayRectWritesAreIgnoredWithoutVideo)
{
    // Tried in turn with no device, with a sound file and, further down, after a video was closed;
    // in none of them may a rectangle or a surface remain.
    player->SetDisplayRect({0, 0, 640, 480});
    EXPECT_EQ(player->DisplayRect(), TRect{});
    player->SetDisplay(panel);
    open("sound.wav");
    player->SetDisplayRect({0, 0, 640, 480});
    EXPECT_EQ(player->DisplayRect(), TRect{});
    EXPECT_TRUE(panel->Widget()->findChildren<QWidget*>().isEmpty());

    open("video.avi");
    player->SetDisplay(panel);
    player->Close();
    EXPECT_EQ(player->DisplayRect(), TRect{});
    EXPECT_TRUE(panel->Widget()->findChildren<QWidget*>().isEmpty());
}

TEST_F(MediaPlayerTest, VolumeAndMuteLastAcrossFilesAndReachTheOpenDevice)
{
    player->SetVolume(40); // before any device: kept for the first
    open("video.avi");
    EXPECT_EQ(device->volume(), (Volume{40, false}));
    player->SetMuted(true);
    EXPECT_EQ(device->volume(), (Volume{40, true}));
    // Out-of-range volumes are limited to 0..100: 130 becomes 100, and -3 becomes 0.
    player->SetVolume(130);
    EXPECT_EQ(player->Volume(), 100);
    player->SetVolume(-3);
    EXPECT_EQ(player->Volume(), 0);
    player->SetVolume(65);
    // Muting is kept apart from the level: changing the volume while muted does not unmute.
    EXPECT_EQ(device->volume(), (Volume{65, true}));

    open("sound.wav");
    EXPECT_EQ(device->volume(), (Volume{65, true}));
    player->SetMuted(false);
    EXPECT_EQ(device->volume(), (Volume{65, false}));
    player->Close();
    // Unlike the device commands, setting the volume without a device does not raise; the value is
    // stored.
    player->SetVolume(10);
    EXPECT_EQ(player->Volume(), 10);
}

TEST_F(MediaPlayerTest, DeinterlacingReachesTheDeviceAndEveryFileOpensInAuto)
{
    open("video.avi");
    EXPECT_EQ(player->Deinterlace(), DeinterlaceMode::Auto);
    player->SetDeinterlace(DeinterlaceMode::Off);
    player->SetDeinterlace(DeinterlaceMode::On);
    EXPECT_EQ(player->Deinterlace(), DeinterlaceMode::On);
    EXPECT_EQ(device->calls, (std::vector<std::string>{"deinterlace off", "deinterlace on"}));

    open("video.avi");
    EXPECT_EQ(player->Deinterlace(), DeinterlaceMode::Auto);
    // The new device gets no deinterlace call, so a device is expected to start in Auto by itself.
    EXPECT_TRUE(device->calls.empty());
}

// A web server that answers when the test says so. Its opener waits for that
// or, unless it pays the break no heed (as a name lookup does), for the open
// to be broken off. Shared, since an open given up outlives the test's wait.
struct WebServer {
    std::mutex mutex;
    std::condition_variable changed;
    // Set once and not taken back, so an opener that begins waiting after the answer returns at
    // once.
    bool answers = false; // guarded by mutex

    void answer()
    {
        const std::lock_guard lock(mutex);
        answers = true;
        changed.notify_all();
    }
    // Returns true when the server answered and false when the wait was broken off. With
    // heedsBreak false only answer() ends it, so a test must call that or the opener keeps
    // waiting.
    bool waitForAnswer(const OpenBreak& breakOff, bool heedsBreak)
    {
        std::unique_lock lock(mutex);
        // Waits in short spells because a break does not signal the condition variable; it is
        // noticed at the next look, about 5 ms later at most in the ordinary case.
        while (!answers && !(heedsBreak && breakOff.brokenOff()))
            changed.wait_for(lock, std::chrono::milliseconds(5));
        return answers;
    }
};

class MediaPlayerWebOpenTest : public MediaPlayerFixture {
protected:
    // Nothing is contacted: the opener installed by serveFrom waits on a WebServer object instead.
    static constexpr const char* kAddress = "http://127.0.0.1:1/film.mkv";

    MediaPlayerWebOpenTest()
    {
        player->OnOpening = [this](TObject*, bool waiting) { waits.push_back(waiting); };
        player->OnBuffering = [this](TObject*, int percent) { buffering.push_back(percent); };
    }

    // Opens web addresses only; the device reports 40 % read ahead before the
    // open returns, as a stream's first reading may.
    void serveFrom(std::shared_ptr<WebServer> server, bool heedsBreak)
    {
        // The web opener captures the shared pointer by value, so both the factory and a running
        // open hold the server. The test that breaks off an open counts on this.
        player->setDeviceFactory(DeviceFactory({{
            "web",
            [](DeviceFactory::Header) { return false; },
            [](const std::filesystem::path& path,
               DeviceListener&) -> Result<std::unique_ptr<MediaDevice>> {
                return MediaError{MediaErrorKind::MissingFile, path, "no files here"};
            },
            [server, heedsBreak](const std::filesystem::path& address, DeviceListener& listener,
                                 OpenBreak breakOff) -> Result<std::unique_ptr<MediaDevice>> {
                if (!server->waitForAnswer(breakOff, heedsBreak))
                    return MediaError{MediaErrorKind::NetworkFailure, address, "broken off"};
                auto opened = std::make_unique<ScriptedDevice>(
                    ScriptedMedia{.length = Milliseconds{7'000}, .video = {320, 240}}, listener);
                // Comes after the device is built but before it is handed over, so the player has
                // to keep the report until the open is done.
                listener.deviceBuffering(40);
                return std::unique_ptr<MediaDevice>(std::move(opened));
            },
        }}));
    }

    // Runs |during| from the event loop once Open waits, then opens kAddress.
    void openWhile(std::function<void()> during)
    {
        // A zero timer fires only when an event loop runs. If Open blocked the GUI thread instead
        // of running one, the callback would not run in time and ranDuringOpen would still be
        // false on return.
        QTimer::singleShot(0, [this, during = std::move(during)] {
            ranDuringOpen = true;
            EXPECT_TRUE(player->Opening());
            during();
        });
        open(kAddress);
    }

    std::vector<bool> waits;
    std::vector<int> buffering;
    bool ranDuringOpen = false;
};

TEST_F(MediaPlayerWebOpenTest, WaitsWithTheEventLoopRunningAndReturnsOpen)
{
    const auto server = std::make_shared<WebServer>();
    serveFrom(server, true);
    player->SetNotify(true);
    openWhile([&] {
        EXPECT_EQ(waits, std::vector<bool>{true});
        // One open at a time, and no device to command until it is done:
        // each is refused quietly, not as "No MCI device open".
        EXPECT_THROW(open("http://127.0.0.1:1/other.mkv"), EAbort);
        for (const auto& command : kDeviceCommands)
            EXPECT_THROW(command.run(*player), EAbort) << command.name;
        // Lets the opener finish. Without it the outer open would go on waiting.
        server->answer();
    });
    EXPECT_TRUE(ranDuringOpen);
    EXPECT_FALSE(player->Opening());
    EXPECT_EQ(waits, (std::vector<bool>{true, false}));
    // Known when Open returns, as for a file.
    EXPECT_EQ(player->Length(), 7'000);
    EXPECT_EQ(player->Frames(), 700);
    EXPECT_EQ(player->Mode(), mpStopped);
    EXPECT_TRUE(player->Capabilities().Contains(mpUsesWindows));
    // What the device reported before the hand-over and the open's notice
    // arrive afterwards.
    EXPECT_TRUE(buffering.empty());
    // The open's notice was asked for but is posted, so it cannot have run before Open returned.
    EXPECT_TRUE(notices.empty());
    deliverPostedEvents();
    EXPECT_EQ(buffering, std::vector<int>{40});
    EXPECT_EQ(notices, std::vector<TMPNotifyValues>{nvSuccessful});
    EXPECT_NO_THROW(player->Play());
}

TEST_F(MediaPlayerWebOpenTest, CloseBreaksTheWaitOffQuietly)
{
    for (const bool heedsBreak : {true, false}) {
        SCOPED_TRACE(heedsBreak ? "an opener that stops at the break"
                                : "an opener that cannot be stopped");
        // The round before leaves its nvAborted in the list.
        notices.clear();
        buffering.clear();
        const auto server = std::make_shared<WebServer>();
        serveFrom(server, heedsBreak);
        player->SetNotify(true);
        // Close runs inside the waiting Open, which then ends with EAbort, a quiet exception, and
        // leaves no error text.
        EXPECT_THROW(openWhile([&] { player->Close(); }), EAbort);
        EXPECT_TRUE(ranDuringOpen);
        EXPECT_FALSE(player->Opening());
        EXPECT_EQ(player->Mode(), mpNotReady);
        EXPECT_EQ(player->ErrorMessage(), "");
        // The one that cannot be stopped finishes alone: its device closes
        // on the open's thread and its reports reach nobody.
        player->setDeviceFactory(DeviceFactory({}));
        // Replacing the factory dropped its share of the server, so apart from the test only the
        // open's thread can still hold one. The answer lets an opener that ignored the break
        // finish.
        server->answer();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The count falls to 1 once the thread has let go of everything. The limit of five seconds
        // turns a stuck thread into a failed check instead of a hanging test.
        while (server.use_count() > 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(server.use_count(), 1) << "the open's thread still holds what it used";
        deliverPostedEvents();
        // The opener that ignored the break still reported 40 % before returning its device, and
        // that must have been dropped.
        EXPECT_TRUE(buffering.empty());
        // The notice asked for the open itself: it was broken off, so it is aborted, not failed.
        EXPECT_EQ(notices, std::vector<TMPNotifyValues>{nvAborted});
        ranDuringOpen = false;
    }
}

} // namespace
} // namespace tarnview::media::test
