/*
 * Checks which file follows or precedes the open one, and that a film left in the middle is taken
 * up there again. The first tests call NeighbourFile directly, on a folder of one-byte files or on
 * a plain list of names. The others make real films with ffmpeg, drive the main window and read
 * back the player's file name and the on-screen text. Places are kept in the registry, which
 * outlives the windows, so a restart is played by closing the windows and running again, and each
 * window test begins with the stored places deleted.
 */
#include "media/TMediaPlayer.h"
#include "player/FullPanel.h"
#include "player/NeighbourFile.h"
#include "player/PlayerKeys.h"
#include "player/ResumePlaces.h"
#include "player/TarnviewMain.h"
#include "registry/TRegistry.h"
#include "rtl/Exception.h"
#include "ui/TApplication.h"
#include "ui/TMenuItem.h"
#include "ui/TPanel.h"

#include "PlayerForms.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A tiny video of the given length, made with the ffmpeg tool: one small
// picture a second, so that even minutes are quick to make and to seek in.
fs::path makeFilm(const fs::path& path, int seconds)
{
    // The quotes keep blanks in the path together in the shell, so the path itself must hold no
    // single quote. At one picture a second, -g 10 puts key frames at most 10 s apart, and -y
    // overwrites without asking.
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i color=c=teal:s=32x32:r=1:d=" + std::to_string(seconds) +
        " -c:v libx264 -g 10 '" + path.string() + "'";
    // This marks the test as failed but does not stop it; the path is returned either way.
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "could not make " << path;
    return path;
}

// One byte of content is enough where only the name matters; such a file cannot be opened as a
// film.
void touch(const fs::path& path)
{
    std::ofstream(path) << "x";
}

// Numbers in names compare as numbers and letter case is ignored, so ep3 comes before ep10. Files
// of other kinds are never the answer, but may be the file stepped from.
TEST(NeighbourFile, StepsThroughTheFolderInNaturalOrderSkippingOtherKinds)
{
    QTemporaryDir temporary;
    const fs::path folder = temporary.path().toStdString();
    for (const char* name :
         {"ep1.mkv", "Ep2.mkv", "ep10.mkv", "ep3.txt", "EP3.MP4", "notes.txt", "zz.flac"})
        touch(folder / name);
    // By name it would fall between EP3.MP4 and ep10.mkv, so the steps between those two show that
    // it is passed over.
    fs::create_directory(folder / "ep5.mkv"); // a folder, however named
    const auto in = [&](const char* name) { return (folder / name).string(); };
    // Direction 1 is the next file and -1 the one before. A text file still has a place in the
    // order: ep3.txt sorts just after EP3.MP4, so going back from it gives EP3.MP4 and going on
    // gives ep10.mkv.
    const struct {
        const char* current;
        int direction;
        std::optional<std::string> neighbour;
    } cases[] = {
        {"ep1.mkv", 1, in("Ep2.mkv")},  {"Ep2.mkv", 1, in("EP3.MP4")},
        {"EP3.MP4", 1, in("ep10.mkv")}, {"ep10.mkv", 1, in("zz.flac")},
        {"zz.flac", 1, std::nullopt},   {"ep10.mkv", -1, in("EP3.MP4")},
        {"ep1.mkv", -1, std::nullopt},  {"notes.txt", -1, in("ep10.mkv")},
        {"ep3.txt", 1, in("ep10.mkv")}, {"ep3.txt", -1, in("EP3.MP4")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NeighbourFile(in(c.current), c.direction, {}), c.neighbour)
            << c.current << " " << c.direction;
    // A folder that does not exist gives no neighbour rather than an exception, and so does a web
    // address.
    EXPECT_EQ(NeighbourFile((folder / "gone" / "a.mkv").string(), 1, {}), std::nullopt);
    EXPECT_EQ(NeighbourFile("http://127.0.0.1/ep1.mkv", 1, {}), std::nullopt);
}

TEST(NeighbourFile, AListNamedTogetherGoesInItsOwnOrder)
{
    // Out of alphabetical order and in different folders, so that neither sorting nor a folder's
    // contents could give these answers.
    const std::vector<std::string> list{"b.mkv", "a.mkv", "/x/c.mkv"};
    EXPECT_EQ(NeighbourFile("b.mkv", 1, list), "a.mkv");
    EXPECT_EQ(NeighbourFile("a.mkv", 1, list), "/x/c.mkv");
    EXPECT_EQ(NeighbourFile("/x/c.mkv", 1, list), std::nullopt);
    EXPECT_EQ(NeighbourFile("a.mkv", -1, list), "b.mkv");
    EXPECT_EQ(NeighbourFile("b.mkv", -1, list), std::nullopt);
}

class PlacesAndNeighbours : public PlayerForms {
protected:
    void SetUp() override
    {
        // Without this, a place stored by an earlier test or run could be taken up and change the
        // start positions and texts expected here.
        TRegistry registry;
        registry.DeleteKey("Software\\Tarnview\\Places");
        m_folder = m_temporary.path().toStdString();
    }

    // Starts and shows the window, as the program does.
    void run(std::vector<std::string> arguments)
    {
        start(std::move(arguments));
        Form1->Show();
    }

    static std::string playing() { return Form1->MediaPlayer1->FileName(); }
    static std::string shown() { return Form1->Keys->ShownText(); }

    // Removes the folder and the films in it when the fixture is destroyed, which is after
    // TearDown has closed the windows.
    QTemporaryDir m_temporary;
    fs::path m_folder;
};

TEST_F(PlacesAndNeighbours, AFilmClosedInTheMiddleStartsThereAgain)
{
    const fs::path film = makeFilm(m_folder / "long film ä.mp4", 120);
    run({film.string()});
    EXPECT_EQ(shown(), "");
    Form1->MediaPlayer1->SetPosition(48'000); // 40 %
    Form1->MediaPlayer1->SetSubtitleDelay(-100);
    // Close ends the main window as a user would; close() then deletes the three forms, so that
    // the next run creates them anew.
    Form1->Close();
    close();

    // What the hive holds after the close, read back as the next run reads it.
    const auto identity = FileIdentity::Of(film.string());
    // The identity is dereferenced below, so the test must stop here if there is none.
    ASSERT_TRUE(identity);
    TRegistry registry;
    ASSERT_TRUE(ResumePlaces().OpenEntry(registry, *identity, false));
    EXPECT_EQ(registry.ReadNumber("Position"), 48'000u);
    EXPECT_EQ(registry.ReadString("Path"), film.string());

    run({film.string()});
    // The film may have played on since it opened, hence a range: never before the stored place,
    // and at most 12 s after it.
    EXPECT_GE(Form1->MediaPlayer1->Position(), 48'000);
    EXPECT_LT(Form1->MediaPlayer1->Position(), 60'000);
    EXPECT_EQ(shown(), "Resumed at 0:48");
    EXPECT_EQ(Form1->MediaPlayer1->SubtitleDelay(), -100) << "the delay comes back with the place";

    // Played to its end: forgotten, and the next start is at the beginning.
    Form1->MediaPlayer1->SetPosition(120'000);
    Form1->Close();
    close();
    run({film.string()});
    EXPECT_LT(Form1->MediaPlayer1->Position(), 10'000);
    EXPECT_EQ(shown(), "");
}

TEST_F(PlacesAndNeighbours, TheNextKeysStepThroughTheFolderAndKeepEachPlace)
{
    const fs::path first = makeFilm(m_folder / "ep2.mp4", 120);
    // The copy has the same content, yet opens below without a "Resumed" line: the place of
    // ep2.mp4 is not taken for it.
    fs::copy_file(first, m_folder / "ep10.mp4");
    touch(m_folder / "ep3.txt");
    run({first.string()});
    EXPECT_FALSE(Form1->HasNeighbour(-1));
    EXPECT_TRUE(Form1->HasNeighbour(1));
    Form1->MediaPlayer1->SetPosition(30'000);

    Form1->OpenNeighbour(1);
    EXPECT_EQ(playing(), (m_folder / "ep10.mp4").string());
    EXPECT_EQ(shown(), "ep10.mp4");
    EXPECT_TRUE(Form1->HasNeighbour(-1));
    EXPECT_FALSE(Form1->HasNeighbour(1));

    // At the end of the folder the open file stays open and only the text changes.
    Form1->OpenNeighbour(1);
    EXPECT_EQ(playing(), (m_folder / "ep10.mp4").string());
    EXPECT_EQ(shown(), "Last file in the folder");

    // Going back takes up the first episode where it was left.
    Form1->OpenNeighbour(-1);
    EXPECT_EQ(playing(), first.string());
    EXPECT_EQ(shown(), "ep2.mp4\nResumed at 0:30");
    Form1->OpenNeighbour(-1);
    EXPECT_EQ(shown(), "First file in the folder");
}

TEST_F(PlacesAndNeighbours, TheNextFileStaysInFullScreenAndGoesPastABrokenOne)
{
    const fs::path first = makeFilm(m_folder / "ep1.mp4", 2);
    fs::copy_file(first, m_folder / "ep2.mp4");
    // Its name makes it a neighbour like the others; that it is no film shows only when it is
    // opened.
    std::ofstream(m_folder / "ep3.mp4") << "not a film";
    fs::copy_file(first, m_folder / "ep4.mp4");
    run({first.string()});
    Form1->Fullscreen1Click(nullptr);

    Form1->OpenNeighbour(1);
    EXPECT_EQ(playing(), (m_folder / "ep2.mp4").string());
    EXPECT_TRUE(Form2->Visible());
    // The new file must draw on the full-screen panel, not on the main window's.
    EXPECT_EQ(Form1->MediaPlayer1->Display(), Form2->ScreenPanel);

    // The step counts although opening ep3.mp4 fails. If it did not, every further press would try
    // ep3.mp4 again and ep4.mp4 could not be reached.
    EXPECT_THROW(Form1->OpenNeighbour(1), Exception);
    EXPECT_TRUE(Form1->HasNeighbour(1)) << "the file after the one that failed";
    Form1->OpenNeighbour(1);
    EXPECT_EQ(playing(), (m_folder / "ep4.mp4").string());
}

TEST_F(PlacesAndNeighbours, FilesNamedTogetherPlayAsAList)
{
    const fs::path a = makeFilm(m_folder / "b.mp4", 2);
    fs::copy_file(a, m_folder / "a.mp4");
    fs::copy_file(a, m_folder / "c one.mp4");
    touch(m_folder / "notes.txt");
    const auto in = [&](const char* name) { return (m_folder / name).string(); };
    // The arguments make a list only when each of them is a film that exists. Otherwise nothing is
    // ready to play, even though a.mp4 is there in the last two rows.
    const struct {
        std::vector<std::string> arguments;
        std::string plays; // "" for nothing
        std::string title;
    } cases[] = {
        {{in("b.mp4"), in("a.mp4")}, in("b.mp4"), "b.mp4"},
        {{in("c"), "one.mp4"}, in("c one.mp4"), "c one.mp4"}, // one path, split by blanks
        {{in("a.mp4"), in("notes.txt")}, "", "a.mp4 " + in("notes.txt").substr(1)},
        {{in("a.mp4"), in("missing.mp4")}, "", "missing.mp4"},
    };
    for (const auto& c : cases) {
        start(c.arguments);
        // A player that is not ready counts as playing nothing, whatever file name it holds.
        EXPECT_EQ(Form1->MediaPlayer1->Mode() == mpNotReady ? "" : playing(), c.plays)
            << c.arguments.size() << " " << c.arguments.back();
        // Each start creates new forms, and TearDown deletes only the last ones, so every row must
        // close its own.
        close();
    }

    // In the folder's order nothing would follow "c one.mp4"; the step from it to a.mp4 shows that
    // the list decides, as does the word "list" in the last text.
    run({in("b.mp4"), in("c one.mp4"), in("a.mp4")});
    EXPECT_EQ(Application->Title(), "b.mp4");
    Form1->OpenNeighbour(1);
    EXPECT_EQ(playing(), in("c one.mp4"));
    Form1->OpenNeighbour(1);
    EXPECT_EQ(playing(), in("a.mp4"));
    EXPECT_FALSE(Form1->HasNeighbour(1));
    Form1->OpenNeighbour(1);
    EXPECT_EQ(shown(), "Last file in the list");
    Form1->OpenNeighbour(-1);
    EXPECT_EQ(playing(), in("c one.mp4"));
}

} // namespace
