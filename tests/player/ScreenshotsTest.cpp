// Screenshots: their names, where they go, what a folder that cannot be
// written gives, and `s` on a real film.

#include "player/Screenshots.h"
#include "media/TMediaPlayer.h"
#include "media/device/VideoFrame.h"
#include "player/PlayerKeys.h"
#include "player/TarnviewMain.h"
#include "support/PrivateHome.h"

#include "PlayerForms.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using tarnview::media::test::looksLike;
using tarnview::media::test::waitUntil;

struct NameCase {
    const char* path;
    // Finer than the milliseconds in the name, so a row can show that the rest is cut off, not
    // rounded: 10'000'999 us gives 10.000.
    std::chrono::microseconds time;
    const char* name;
};

TEST(ScreenshotName, IsTheFilesNameAndTheFramesTime)
{
    // Only the last extension goes, so "Tarn at dawn.2.mp4" keeps its ".2". Each of : * ? " < > |
    // turns into "_", and a URL gives its last path part without the query. Where nothing stands
    // before the dot, or there is no name at all, "screenshot" fills in. 723450 ms is 12 min 3.450
    // s, hence 0-12-03.450.
    const NameCase kNames[] = {
        {"/home/ann/film.mkv", 723450ms, "film 0-12-03.450.png"},
        {"/home/ann/film.mkv", 0ms, "film 0-00-00.000.png"},
        {"/home/ann/film.mkv", 10'000'999us, "film 0-00-10.000.png"},
        {"/films/Tarn at dawn.2.mp4", 3h + 4min + 5s + 6ms, "Tarn at dawn.2 3-04-05.006.png"},
        {"/films/Überfahrt", 61s, "Überfahrt 0-01-01.000.png"},
        {"/films/a:b*c?d\"e<f>g|h.mp4", 1s, "a_b_c_d_e_f_g_h 0-00-01.000.png"},
        {"https://example.org/v/clip.webm?start=3&x=1", 2s, "clip 0-00-02.000.png"},
        {"/films/.hidden", 1s, "screenshot.hidden 0-00-01.000.png"},
        {"/films/", 1s, "screenshot 0-00-01.000.png"},
    };
    for (const auto& c : kNames)
        EXPECT_EQ(ScreenshotName(c.path, c.time), c.name) << c.path;
}

TEST(PicturesFolder, IsTheUsersPicturesFolderElsePicturesAtHome)
{
    const PrivateHome home("tarnview-pictures");
    EXPECT_EQ(PicturesFolder(), home.root() / "Pictures") << "none set";
    std::filesystem::create_directories(home.configHome());
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the next call reads it.
    std::ofstream(home.configHome() / "user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"$HOME/Bilder und Fotos\"\n";
    // Asked again in the same process: an answer kept from the first call would fail here. $HOME
    // is expanded and the spaces stay.
    EXPECT_EQ(PicturesFolder(), home.root() / "Bilder und Fotos");
}

QImage smallPicture()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    return image;
}

TEST(SaveScreenshot, WritesAPngAndNeverOverwritesOne)
{
    const PrivateHome home("tarnview-shots");
    const auto folder = home.root() / "new folder";
    EXPECT_EQ(SaveScreenshot(smallPicture(), folder, "film 0-00-01.000.png"),
              "Screenshot: film 0-00-01.000.png");
    // The name is taken now, so a number goes in before the extension, and the text names the file
    // really written.
    EXPECT_EQ(SaveScreenshot(smallPicture(), folder, "film 0-00-01.000.png"),
              "Screenshot: film 0-00-01.000 (2).png");
    const QImage read(QString::fromStdString((folder / "film 0-00-01.000 (2).png").string()));
    EXPECT_EQ(read.size(), QSize(4, 3));
    EXPECT_EQ(read.pixelColor(1, 1), QColor(Qt::green));
}

TEST(SaveScreenshot, AFolderThatCannotBeWrittenSaysSoAndGetsNothing)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into any folder";
    const PrivateHome home("tarnview-shots");
    const auto folder = home.root() / "locked";
    std::filesystem::create_directories(folder);
    // Reading and entering stay allowed, so is_empty() can still list the folder; only writing is
    // refused.
    chmod(folder.c_str(), 0500);
    // rfind(prefix, 0) can match at position 0 only, so this means "starts with"; the reason after
    // the colon is left open.
    EXPECT_EQ(SaveScreenshot(smallPicture(), folder, "film 0-00-01.000.png")
                  .rfind("Cannot save the screenshot in " + folder.string() + ": ", 0),
              0u);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    chmod(folder.c_str(), 0700);
}

TEST(SaveScreenshot, AFolderThatCannotBeMadeSaysSo)
{
    const PrivateHome home("tarnview-shots");
    // No folder can be made below a plain file, not even by the superuser, so this case needs no
    // skip.
    std::ofstream(home.root() / "a file") << "not a folder";
    const auto folder = home.root() / "a file" / "Pictures";
    const std::string text = SaveScreenshot(smallPicture(), folder, "film 0-00-01.000.png");
    EXPECT_EQ(text.rfind("Cannot save the screenshot in " + folder.string() + ": ", 0), 0u) << text;
}

class ScreenshotKeys : public PlayerForms {
protected:
    static void type(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* window = Form1->Widget();
        QApplication::setActiveWindow(window);
        // focusWidget() is null when no child has taken the focus; the key then goes to the window
        // itself.
        QWidget* focus = window->focusWidget();
        QTest::keyClick(focus ? focus : window, key, modifiers);
    }
};

// The clip is red and blue for its first second, then lime and yellow.
TEST_F(ScreenshotKeys, SaveTheFrameOnScreenIntoThePicturesFolder)
{
    const PrivateHome home("tarnview-shots");
    start({m_clips.quadrantVideo().string()});
    Form1->Show();
    TMediaPlayer& player = *Form1->MediaPlayer1;
    // The first frame of the second pair of colours: a frame too early would be saved as red and
    // blue.
    player.SetPosition(1000);
    // The seek may show its frame later; pressing S before that could save an older one.
    ASSERT_TRUE(waitUntil([&] {
        const auto frame = player.ShownFrame();
        return frame && frame->time == 1000ms;
    }));
    type(Qt::Key_S);
    ASSERT_TRUE(waitUntil([] { return Form1->Keys->ShownText().starts_with("Screenshot: "); }));
    EXPECT_EQ(Form1->Keys->ShownText(), "Screenshot: quadrants 0-00-01.000.png");
    const QImage saved(
        QString::fromStdString((home.root() / "Pictures" / "quadrants 0-00-01.000.png").string()));
    ASSERT_EQ(saved.size(), QSize(320, 240));
    EXPECT_TRUE(looksLike(saved, 80, 120, QColor("lime")));
    EXPECT_TRUE(looksLike(saved, 240, 120, QColor("yellow")));

    type(Qt::Key_S, Qt::ShiftModifier);
    // The first text ends in "000.png", so it cannot satisfy this wait; the taken name makes the
    // second end in "(2).png".
    ASSERT_TRUE(waitUntil([] { return Form1->Keys->ShownText().ends_with("(2).png"); }));
}

TEST_F(ScreenshotKeys, SoundHasNoPictureToSave)
{
    start({m_clips.tone().string()});
    Form1->Show();
    type(Qt::Key_S);
    EXPECT_EQ(Form1->Keys->ShownText(), "No picture to save");
}

} // namespace
