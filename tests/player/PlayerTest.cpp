#include "association/AscMainForm.h"
#include "media/TMediaPlayer.h"
#include "player/FullPanel.h"
#include "player/PlayerKeys.h"
#include "player/TarnviewMain.h"
#include "registry/TRegistry.h"
#include "rtl/CommandLine.h"
#include "rtl/Exception.h"
#include "ui/TApplication.h"
#include "ui/TLabel.h"
#include "ui/TMenuItem.h"
#include "ui/TOpenDialog.h"
#include "ui/TPanel.h"
#include "ui/TPopupMenu.h"
#include "ui/TScreen.h"
#include "ui/TTimer.h"
#include "ui/TTrackBar.h"

#include "../media/TestClips.h"
#include "PlayerForms.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using tarnview::media::test::TestClips;

TEST(FormatClock, MinutesAndSecondsNeitherCappedNorWrapped)
{
    const struct {
        std::uint32_t milliseconds;
        const char* text;
    } cases[] = {
        {0, "00:00"},      {999, "00:00"},     {59'999, "00:59"},     {60'000, "01:00"},
        {61'500, "01:01"}, {605'000, "10:05"}, {6'000'000, "100:00"}, {4'294'967'295u, "71582:47"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatClock(c.milliseconds), c.text) << c.milliseconds;
}

TEST(MediaName, AFilesNameOrTheDecodedEndOfAWebAddress)
{
    // For a web address the name ends before the ? or #, so the slash in token=a/b does not count
    // as part of the path. A slash at the end is passed over, an address without a path gives its
    // host, and the scheme may be in capitals. Escapes turn into bytes: %C3%A4 becomes the two
    // bytes of one UTF-8 letter.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/ann/a clip.avi", "a clip.avi"},
        {"clip.mp4", "clip.mp4"},
        {"http://127.0.0.1:8080/films/Big%20Buck%20%C3%A4.mp4", "Big Buck \xC3\xA4.mp4"},
        {"HTTPS://127.0.0.1/list.m3u8?token=a/b#t=3", "list.m3u8"},
        {"http://127.0.0.1/films/", "films"},
        {"https://127.0.0.1", "127.0.0.1"},
        {"http://127.0.0.1/100%25%zz%4", "100%%zz%4"}, // broken escapes stay as they are
        {"ftp://127.0.0.1/a%20b.avi", "a%20b.avi"},    // no web address: a name
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaName(c.path), c.name) << c.path;
}

TEST(ModeNames, SevenTextsAndNoneOutside)
{
    EXPECT_EQ(ModeName(0), "Not ready");
    EXPECT_EQ(ModeName(1), "Stopped");
    EXPECT_EQ(ModeName(2), "Playing");
    EXPECT_EQ(ModeName(5), "Paused");
    EXPECT_EQ(ModeName(6), "Open");
    // The first number past the end and the one before 0 give no text at all, not an empty one.
    EXPECT_EQ(ModeName(7), std::nullopt);
    EXPECT_EQ(ModeName(-1), std::nullopt);
}

// Creates the player's forms as the entry point does, for one command line,
// and takes them down again at the end of the test.
class PlayerWindows : public PlayerForms {
protected:
    static void storeOpenDir(const std::string& folder)
    {
        TRegistry registry;
        registry.OpenKey("Software", true);
        registry.OpenKey("Tarnview", true);
        registry.OpenKey("Startup", true);
        registry.WriteString("Open Dir", folder);
    }
    // What the settings hive holds of the last folder and the volume.
    static void expectStoredStartup(const std::string& folder, unsigned volume)
    {
        TRegistry registry;
        registry.OpenKey("Software", false);
        registry.OpenKey("Tarnview", false);
        registry.OpenKey("Startup", false);
        EXPECT_EQ(registry.ReadString("Open Dir"), folder);
        EXPECT_EQ(registry.ReadNumber("Volume"), volume);
    }
};

// One row of a layout table. The TRect serves as four plain numbers here: its last two are a width
// and a height, not the right and bottom edges that Screen->WorkArea() gives, so its own Width()
// would be wrong for a row.
struct Bounds {
    const char* name;
    TControl* control;
    TRect expected; // Left, Top, Width, Height
};

void expectBounds(const std::vector<Bounds>& table, const std::string& situation)
{
    // A mismatch does not stop the loop, so one run names each control that is out of place.
    for (const auto& row : table) {
        const TRect actual{row.control->Left(), row.control->Top(), row.control->Width(),
                           row.control->Height()};
        EXPECT_EQ(actual, row.expected) << row.name << " " << situation;
    }
}

// A one-second video of the given size in a lossless codec that takes any
// size, made with the ffmpeg tool.
std::filesystem::path makeVideo(const std::filesystem::path& folder, int width, int height)
{
    // The name contains spaces, which is why the command puts the path in single quotes.
    const auto path =
        folder / ("plain " + std::to_string(width) + "x" + std::to_string(height) + ".mkv");
    // The colour source makes no picture smaller than 2 by 2; scale takes any
    // size, and square pixels keep that size the shown one.
    const std::string command = "ffmpeg -v error -y -f lavfi -i color=c=teal:s=16x16:r=5:d=1," +
                                std::string("scale=") + std::to_string(width) + ":" +
                                std::to_string(height) + ",setsar=1 -c:v ffv1 '" + path.string() +
                                "'";
    // ADD_FAILURE and not an ASSERT, because gtest's fatal checks need a function that returns
    // void. The path is returned even so, and the test goes on, already marked as failed.
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "could not make " << path;
    return path;
}

// Answers the next File > Open dialog as a user would: types a name and
// presses Open.
void typeIntoOpenDialog(const std::string& name)
{
    // An open dialog keeps its caller waiting in an event loop of its own, so the answer has to be
    // queued first. The zero timer fires once that loop runs. Call this right before the dialog
    // opens, with no event handling in between.
    QTimer::singleShot(0, [name] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Leaves just this lambda when no file dialog is open.
        ASSERT_NE(dialog, nullptr);
        // fileNameEdit is the name field inside Qt's own file dialog, so this works on that dialog
        // and not on a desktop's native one.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(name));
        // Called by name, because QFileDialog declares accept() protected.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

TEST_F(PlayerWindows, MainWindowLaysOutItsPanels)
{
    start({});
    Form1->OnResize = nullptr; // the pure layout, without the sound-only refit

    EXPECT_EQ(Form1->ClientWidth(), 296);
    EXPECT_EQ(Form1->ClientHeight(), 127);
    // Positions count from the parent's corner. In Panel1 the parts fill the width of 294 between
    // edges of one pixel: 1 + 40 + 212 + 40 + 1. In the window, ScreenPanel's 83 and Panel2's 44
    // make up the height of 127.
    expectBounds({{"ScreenPanel", Form1->ScreenPanel, {0, 0, 296, 83}},
                  {"Panel2", Form1->Panel2, {0, 83, 296, 44}},
                  {"Panel1", Form1->Panel1, {1, 1, 294, 20}},
                  {"Panel3", Form1->Panel3, {1, 1, 40, 18}},
                  {"Label2", Form1->Label2, {0, 0, 40, 18}},
                  {"Panel4", Form1->Panel4, {253, 1, 40, 18}},
                  {"Panel5", Form1->Panel5, {41, 1, 212, 18}},
                  {"TrackBar1", Form1->TrackBar1, {0, 0, 177, 17}},
                  {"Panel6", Form1->Panel6, {1, 23, 294, 20}}},
                 "as designed");

    Form1->SetClientWidth(640);
    Form1->SetClientHeight(524);
    // ScreenPanel takes up the new height, 524 - 44 = 480, while Panel2 keeps its 44. In the
    // width, Panel5 takes what the fixed panels leave: 638 - 2 - 40 - 40 = 556.
    expectBounds({{"ScreenPanel", Form1->ScreenPanel, {0, 0, 640, 480}},
                  {"Panel2", Form1->Panel2, {0, 480, 640, 44}},
                  {"Panel1", Form1->Panel1, {1, 1, 638, 20}},
                  {"Panel4", Form1->Panel4, {597, 1, 40, 18}},
                  {"Panel5", Form1->Panel5, {41, 1, 556, 18}},
                  {"Panel6", Form1->Panel6, {1, 23, 638, 20}}},
                 "at 640 by 524");

    // A size given to an aligned panel does not last.
    Form1->ScreenPanel->SetWidth(10);
    Form1->ScreenPanel->SetHeight(10);
    EXPECT_EQ(Form1->ScreenPanel->Width(), 640);
    EXPECT_EQ(Form1->ScreenPanel->Height(), 480);
}

TEST_F(PlayerWindows, WithoutVideoEverySizeEndsAsTheSmallBar)
{
    start({});
    // OnResize stays connected here, so the width asked for does not last. The 261 that it ends at
    // is TrackBar1's 177, two panels of 40 and four edges of one pixel; the height is 13 + 44 =
    // 57.
    Form1->SetClientWidth(500);
    EXPECT_EQ(Form1->ClientWidth(), 261);
    EXPECT_EQ(Form1->ClientHeight(), 57);
    expectBounds({{"ScreenPanel", Form1->ScreenPanel, {0, 0, 261, 13}},
                  {"Panel4", Form1->Panel4, {218, 1, 40, 18}},
                  {"Panel5", Form1->Panel5, {41, 1, 177, 18}},
                  {"TrackBar1", Form1->TrackBar1, {0, 0, 177, 17}},
                  {"MediaPlayer1", Form1->MediaPlayer1, {1, 0, 261, 20}}},
                 "after a resize without media");
}

TEST_F(PlayerWindows, StartsWithTheDesignedTextsAndWiring)
{
    start({});
    EXPECT_EQ(Form1->Caption(), "Tarnview");
    EXPECT_EQ(Application->Title(), "Tarnview");
    EXPECT_EQ(Form1->Label1->Caption(), "00:00");
    EXPECT_EQ(Form1->Label2->Caption(), "00:00");
    EXPECT_EQ(Form1->TrackBar1->Min(), 0);
    EXPECT_EQ(Form1->TrackBar1->Max(), 1000);
    EXPECT_EQ(Form1->TrackBar1->Frequency(), 50);
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->Timer1->Interval(), 30);
    EXPECT_FALSE(Form1->Timer2->Enabled());
    EXPECT_EQ(Form1->Timer2->Interval(), 600);
    EXPECT_EQ(Form1->timeslice->Caption(), "");
    EXPECT_EQ(Form1->openfile->Caption(), "");
    EXPECT_EQ(Form1->MediaPlayer1->Mode(), mpNotReady);

    // One context menu for both windows: Form2's panel has none of its own.
    EXPECT_EQ(Form1->PopupMenu(), Form1->PopupMenu1);
    EXPECT_EQ(Form1->ScreenPanel->PopupMenu(), Form1->PopupMenu1);
    EXPECT_EQ(Form2->PopupMenu(), Form1->PopupMenu1);
    EXPECT_EQ(Form2->ScreenPanel->PopupMenu(), nullptr);
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(Form2->BorderStyle(), bsNone);
    EXPECT_EQ(Form2->WindowState(), wsMaximized);

    const std::vector<std::string> popupCaptions = {
        "&Original size", "X &2", "&Full screen", "&Speed", "&Pause", "-", "&Close", "", "",
    };
    TMenuItem* items = Form1->PopupMenu1->Items();
    ASSERT_EQ(items->Count(), static_cast<int>(popupCaptions.size()));
    for (int i = 0; i < items->Count(); ++i)
        EXPECT_EQ(items->Items(i)->Caption(), popupCaptions[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(Form1->Speed1->Count(), 2);

    Form1->PopupMenu1->OnPopup(Form1->PopupMenu1);
    EXPECT_EQ(Form1->timeslice->Caption(), "00:00  |  00:00");

    // File > Open's entries keep their names and order, and show the films
    // and sounds users have today, not only the older kinds.
    const auto entries = TOpenDialog::FilterEntries(Form1->OpenDialog1->Filter());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].description, "Movies");
    EXPECT_EQ(entries[1].description, "Sounds");
    EXPECT_EQ(entries[2].description, "All files");
    const auto lists = [&](std::size_t entry, const std::vector<std::string>& patterns) {
        for (const std::string& pattern : patterns)
            EXPECT_NE(std::ranges::find(entries[entry].patterns, pattern),
                      entries[entry].patterns.end())
                << entries[entry].description << " " << pattern;
    };
    lists(0, {"*.avi", "*.mpeg", "*.mpg", "*.mov", "*.mkv", "*.mp4", "*.m4v", "*.webm", "*.ts",
              "*.m2ts", "*.ogv", "*.wmv", "*.flv", "*.3gp"});
    lists(1, {"*.wav", "*.mp3", "*.mid", "*.midi", "*.flac", "*.ogg", "*.opus", "*.m4a", "*.aac",
              "*.wma"});
}

TEST_F(PlayerWindows, CommandLineThatNamesNoFileOnlyRetitles)
{
    storeOpenDir("/stored folder");
    // The two arguments are joined with a space into one path, "/no such/a b.avi", whose last part
    // becomes the title. As no such file exists, nothing is opened and no error is raised.
    start({"/no such/a", "b.avi"});
    EXPECT_EQ(Application->Title(), "a b.avi");
    EXPECT_EQ(Form1->MediaPlayer1->Mode(), mpNotReady);
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(OpenDir, "/stored folder");
}

TEST_F(PlayerWindows, CommandLineVideoPlaysBeforeTheWindowShows)
{
    storeOpenDir("/stored folder");
    const std::string clip = m_clips.quadrantVideo().string();
    start({clip});

    EXPECT_FALSE(Form1->Visible());
    EXPECT_EQ(Form1->MediaPlayer1->Mode(), mpPlaying);
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_EQ(Application->Title(), "quadrants.mp4");
    EXPECT_EQ(Form1->openfile->Caption(), "quadrants.mp4");
    EXPECT_EQ(CurrentExt, ".mp4");
    EXPECT_EQ(VideoWidth, 320);
    EXPECT_EQ(VideoHeight, 240);
    // The client area is the picture's 320 by 240 with Panel2's 44 below it, which makes 284.
    EXPECT_EQ(Form1->ClientWidth(), 320);
    EXPECT_EQ(Form1->ClientHeight(), 284);
    EXPECT_EQ(Form1->ScreenPanel->Width(), 320);
    EXPECT_EQ(Form1->ScreenPanel->Height(), 240);
    EXPECT_EQ(Form1->BorderStyle(), bsSizeable);
    // The file name and the video's size follow each other without a space, hence "mp4320". The
    // figures after the two colons are the window's outer size, not its client area.
    EXPECT_EQ(Form1->Caption(), "quadrants.mp4320 X 240::" + std::to_string(Form1->Width()) +
                                    " X " + std::to_string(Form1->Height()));
    // Opening replaces the designed range of 1000 with a hundredth of the clip's length.
    EXPECT_EQ(Form1->TrackBar1->Max(), Form1->MediaPlayer1->Length() / 100);
    EXPECT_EQ(Form1->Label1->Caption(), "00:02");
    // FormCreate runs after the constructor: the command line's folder never
    // becomes the remembered one.
    EXPECT_EQ(OpenDir, "/stored folder");
}

TEST_F(PlayerWindows, CommandLineFileTheDeviceRefusesEndsStartUp)
{
    const auto garbage = std::filesystem::temp_directory_path() / "tarnview not media.avi";
    std::ofstream(garbage) << "this is not a video";
    // Does the first steps of start() by hand, because the error has to come out of the first
    // CreateForm.
    SetCommandLine({"tarnview", garbage.string()});
    Application->SetTitle("Tarnview");
    try {
        Application->CreateForm(Form1);
        FAIL() << "the constructor should raise the device's error";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find(garbage.string()), std::string::npos) << e.what();
    }
    // The pointer has to stay null after the throw, since TearDown deletes whatever Form1 points
    // to.
    EXPECT_EQ(Form1, nullptr);
    // The title is set although the opening failed, and it names the file that was asked for.
    EXPECT_EQ(Application->Title(), "tarnview not media.avi");
    std::filesystem::remove(garbage);
}

TEST_F(PlayerWindows, VideoLargerThanTheWorkAreaIsLaidOutToFitIt)
{
    QTemporaryDir folder;
    const auto clip = makeVideo(folder.path().toStdString(), 1920, 1080);
    start({clip.string()});

    const TRect area = Screen->WorkArea();
    // On a larger screen the video would fit as it is, and the checks below would test nothing.
    ASSERT_LT(area.Width(), 1920) << "the test needs a screen smaller than the video";
    EXPECT_GE(Form1->Left(), area.Left);
    EXPECT_GE(Form1->Top(), area.Top);
    EXPECT_LE(Form1->Left() + Form1->Width(), area.Right);
    EXPECT_LE(Form1->Top() + Form1->Height(), area.Bottom);
    // As large as the work area allows, in the video's shape.
    EXPECT_TRUE(Form1->Width() == area.Width() || Form1->Height() == area.Height());
    // VideoWidth and VideoHeight hold the size the picture is laid out at, not the file's own.
    // Whole pixels allow the shape to be off by up to one.
    EXPECT_NEAR(VideoWidth * 1080.0 / 1920.0, VideoHeight, 1.0);
    EXPECT_EQ(Form1->ScreenPanel->Width(), VideoWidth);
    EXPECT_EQ(Form1->ScreenPanel->Height(), VideoHeight);
    // The caption still names the natural size.
    EXPECT_EQ(Form1->Caption(), clip.filename().string() +
                                    "1920 X 1080::" + std::to_string(Form1->Width()) + " X " +
                                    std::to_string(Form1->Height()));

    // Original size, also on the way back from full screen, stays inside.
    Form1->Fullscreen1Click(nullptr);
    Form1->OsizeClick(nullptr);
    EXPECT_LE(Form1->Width(), area.Width());
    EXPECT_LE(Form1->Height(), area.Height());
}

// X 2 fits the work area as opening does: twice the size where it fits,
// else the largest window of the same shape that does.
TEST_F(PlayerWindows, DoubleSizeStaysInsideTheWorkArea)
{
    const TRect area = Screen->WorkArea();
    QTemporaryDir folder;
    // A 4:3 video three quarters as large as fits: twice it does not.
    const int wide = std::min(area.Width(), area.Height() * 4 / 3) * 3 / 4 / 4 * 4;
    const int tall = wide * 3 / 4;
    start({makeVideo(folder.path().toStdString(), wide, tall).string()});
    // If opening had already shrunk the video, the later check that X 2 made the picture larger
    // would prove little.
    ASSERT_EQ(VideoHeight, tall) << "the natural size fits";
    Form1->X2Click(nullptr);
    EXPECT_GE(Form1->Left(), area.Left);
    EXPECT_GE(Form1->Top(), area.Top);
    EXPECT_LE(Form1->Left() + Form1->Width(), area.Right);
    EXPECT_LE(Form1->Top() + Form1->Height(), area.Bottom);
    const int pictureHeight = Form1->ClientHeight() - 72;
    EXPECT_GT(pictureHeight, tall) << "X 2 still made the picture larger";
    EXPECT_NEAR(Form1->ClientWidth() * 3.0 / 4.0, pictureHeight, 1.0) << "in the video's shape";
}

TEST_F(PlayerWindows, TinyVideoKeepsTheControlBarUsable)
{
    QTemporaryDir folder;
    start({makeVideo(folder.path().toStdString(), 1, 1).string()});

    EXPECT_EQ(VideoWidth, 1);
    EXPECT_EQ(VideoHeight, 1);
    // The width stops at 261, the same as the small bar without video, so that the clocks and
    // TrackBar1 keep their room. The height has no such floor: Panel2's 44 and one row of picture.
    EXPECT_EQ(Form1->ClientWidth(), 261);
    EXPECT_EQ(Form1->ClientHeight(), 44 + 1);
    EXPECT_EQ(Form1->MediaPlayer1->Width(), 261);
    // Original size asks for a width of 1 again and must stop at the same floor.
    Form1->OsizeClick(nullptr);
    EXPECT_EQ(Form1->ClientWidth(), 261);
}

TEST_F(PlayerWindows, WindowManagerCloseOfFullScreenBringsThePictureBack)
{
    start({m_clips.quadrantVideo().string()});
    Form1->Show();
    Form1->Fullscreen1Click(nullptr);
    ASSERT_TRUE(Form2->Visible());
    // There is one media player for both windows: full screen moves its display to Form2's panel,
    // and closing has to move it back.
    EXPECT_EQ(Form1->MediaPlayer1->Display(), Form2->ScreenPanel);
    // Full screen covers the whole screen, not just the work area that the normal window keeps to.
    EXPECT_EQ(Form2->Width(), Screen->Width());
    EXPECT_EQ(Form2->Height(), Screen->Height());

    Form2->Widget()->close(); // what the window manager's close (Alt+F4) asks for
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(Form1->MediaPlayer1->Display(), Form1->ScreenPanel);
    EXPECT_EQ(Form1->ClientWidth(), 320);
    EXPECT_EQ(Form1->ClientHeight(), 284);
}

// A loopback port that nobody listens on.
int closedPort()
{
    // The socket is bound but never listens, and it is closed before the port is used, so a
    // connection to that port is refused at once instead of waiting for a timeout.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(where);
    // The port in the address is still 0, which asks the system to pick a free one; getsockname
    // then writes the chosen port back into the same structure.
    bind(probe, reinterpret_cast<sockaddr*>(&where), sizeof(where));
    getsockname(probe, reinterpret_cast<sockaddr*>(&where), &length);
    ::close(probe);
    return ntohs(where.sin_port);
}

TEST_F(PlayerWindows, WebAddressesOpenFromTheCommandLineAndTheDesktop)
{
    // The %20 shows which form of the address is used where: the error repeats it as given, while
    // the titles carry the decoded name with a space.
    const std::string address =
        "http://127.0.0.1:" + std::to_string(closedPort()) + "/films/a%20clip.mp4";
    // The command line: the device's error ends the start, titled by the name.
    SetCommandLine({"tarnview", address});
    Application->SetTitle("Tarnview");
    try {
        Application->CreateForm(Form1);
        FAIL() << "the constructor should raise the device's error";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), address + ": the server refuses the connection");
    }
    EXPECT_EQ(Application->Title(), "a clip.mp4");

    // A drop or MPRIS: named as a file is, and the remembered folder stays.
    storeOpenDir("/stored folder");
    // Sets a command line without the address, so this start succeeds. The failed one left Form1
    // null, and the forms are created here for the first time.
    start({});
    try {
        Form1->OpenFromDesktop(address);
        FAIL() << "opening should raise the device's error";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), address + ": the server refuses the connection");
    }
    // The name and the extension are taken over even though the opening failed, unlike the folder,
    // which an address must not change.
    EXPECT_EQ(Form1->Caption(), "a clip.mp4");
    EXPECT_EQ(Form1->openfile->Caption(), "a clip.mp4");
    EXPECT_EQ(Application->Title(), "a clip.mp4");
    EXPECT_EQ(CurrentExt, ".mp4");
    EXPECT_EQ(OpenDir, "/stored folder");
}

// A loopback server that takes connections and never says a word: the
// kernel accepts them into the backlog of a socket nobody reads.
class SilentServer {
public:
    SilentServer() : m_socket(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(where);
        bind(m_socket, reinterpret_cast<sockaddr*>(&where), sizeof(where));
        listen(m_socket, 8);
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&where), &length);
        m_port = ntohs(where.sin_port);
    }
    ~SilentServer() { ::close(m_socket); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string address(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    int m_socket;
    int m_port = 0;
};

// Runs |closes|, tells its failures on standard error (all that a death
// test's parent shows of its child) and ends the process: 1 after a failure.
[[noreturn]] void closeAndExit(const std::function<void()>& closes)
{
    ::testing::TestPartResultArray failures;
    {
        const ::testing::ScopedFakeTestPartResultReporter collect(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        closes();
    }
    for (int i = 0; i < failures.size(); ++i) {
        const ::testing::TestPartResult& failure = failures.GetTestPartResult(i);
        std::fprintf(stderr, "%s:%d: %s\n", failure.file_name(), failure.line_number(),
                     failure.message());
    }
    std::_Exit(failures.size() == 0 ? 0 : 1);
}

// Closing the main window ends the application for good, and the tests after
// it cannot run in a process whose application has ended: a test that closes
// it runs again in a process of its own (as a death test does) and closes
// there.
void inAProcessOfItsOwn(const std::function<void()>& closes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(closeAndExit(closes), ::testing::ExitedWithCode(0), "");
}

TEST_F(PlayerWindows, WhileAWebOpenWaitsTheWindowLivesAndACloseEndsItAtOnce)
{
    inAProcessOfItsOwn([&] {
        storeOpenDir("/stored folder");
        start({m_clips.quadrantVideo().string()});
        Form1->Show();
        Form1->Keys->SetVolume(45);
        const SilentServer server;
        const std::string address = server.address("/films/a%20clip.mp4");
        bool served = false;
        std::chrono::steady_clock::time_point closedAt;
        QTimer::singleShot(0, [&] {
            served = true;
            EXPECT_TRUE(Form1->MediaPlayer1->Opening());
            EXPECT_EQ(Form1->Caption(), address);
            EXPECT_EQ(Form1->Keys->ShownText(), kOpeningText);
            // One open at a time: others are ignored, and so is a key that
            // would command the device that is not there yet.
            EXPECT_NO_THROW(Form1->OpenFromDesktop(m_clips.tone().string()));
            EXPECT_NO_THROW(Form1->Open1Click(nullptr)); // no file dialog either
            char space = ' ';
            DispatchEvent([&] { Form1->FormKeyPress(Form1, space); });
            EXPECT_TRUE(Form1->MediaPlayer1->Opening());
            EXPECT_EQ(Form1->openfile->Caption(), "a clip.mp4");
            closedAt = std::chrono::steady_clock::now();
            Form1->Close1Click(Form1->Close1); // as Ctrl+Q and MPRIS Quit do
        });
        EXPECT_THROW(Form1->OpenFromDesktop(address), EAbort);
        const auto closing = std::chrono::steady_clock::now() - closedAt;
        EXPECT_TRUE(served) << "nothing ran while the open waited";
        EXPECT_LT(closing, std::chrono::milliseconds(500));
        EXPECT_FALSE(Form1->MediaPlayer1->Opening());
        EXPECT_EQ(Form1->Keys->ShownText(), "");
        expectStoredStartup("/stored folder", 45);
    });
}

TEST_F(PlayerWindows, AStartUpThatWaitsForAWebServerShowsTheWindowAndItsCloseEndsTheRun)
{
    inAProcessOfItsOwn([&] {
        storeOpenDir("/stored folder");
        {
            TRegistry registry;
            registry.OpenKey("Software", true);
            registry.OpenKey("Tarnview", true);
            registry.OpenKey("Startup", true);
            registry.WriteNumber("Volume", 45);
        }
        const SilentServer server;
        const std::string address = server.address("/films/a%20clip.mp4");
        bool served = false;
        QTimer::singleShot(600, [&] {
            served = true;
            ASSERT_NE(Form1, nullptr);
            EXPECT_TRUE(Form1->Visible());
            EXPECT_EQ(Form1->Caption(), address);
            EXPECT_EQ(Form1->Keys->ShownText(), kOpeningText);
            Form1->Widget()->close(); // what the window manager's close asks for
        });
        EXPECT_THROW(start({address}), EAbort);
        EXPECT_TRUE(served) << "nothing ran while the open waited";
        EXPECT_EQ(Form1, nullptr);
        // Nothing was read yet, so nothing was stored over what was there.
        expectStoredStartup("/stored folder", 45);
    });
}

TEST_F(PlayerWindows, TypedNameThatNamesNoFileIsNamedInTheError)
{
    start({});
    QTemporaryDir folder;
    const std::string missing = folder.path().toStdString() + "/not here.avi";
    // Has to come before Open1Click, which does not go on until the dialog has been answered.
    typeIntoOpenDialog(missing);
    try {
        Form1->Open1Click(nullptr);
        FAIL() << "opening a missing file should raise the device's error";
    } catch (const Exception& e) {
        // Looks for the whole path, so the message must name the file with its folder and not just
        // say that opening failed.
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
    EXPECT_EQ(Form1->Caption(), "not here.avi");
}

} // namespace
