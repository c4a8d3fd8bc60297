// Moving between chapters: where `!` and `@` go, what they say, and that the
// player lands there on the real engine.

#include "player/Chapters.h"
#include "media/TMediaPlayer.h"
#include "player/PlayerKeys.h"
#include "player/TarnviewMain.h"
#include "ui/TTrackBar.h"

#include "PlayerForms.h"

#include <QApplication>
#include <QTest>

namespace {

using namespace std::chrono_literals;
using tarnview::media::MediaChapter;
using tarnview::media::Milliseconds;

// One row: next and previous are zero-based indexes into chapters, and nullopt means the key has
// nowhere to go from position.
struct ChapterMove {
    const char* name;
    std::vector<MediaChapter> chapters;
    Milliseconds position;
    std::optional<std::size_t> next;
    std::optional<std::size_t> previous;
};

// The rows fix the limit between going back and starting over: up to and including one second past
// a chapter's start the chapter before is chosen, after that the current one's own start. With B
// at 10 s, 11000 ms gives index 0 and 11001 ms gives 1.
TEST(ChapterMoves, GoToTheNeighbourOrStartTheChapterOver)
{
    const std::vector<MediaChapter> three = {{0ms, "A"}, {10s, "B"}, {20s, ""}};
    // The first chapter starts at 5 s here, so 2 s lies before both: next is index 0 and there is
    // no previous.
    const std::vector<MediaChapter> late = {{5s, "A"}, {10s, "B"}};
    const ChapterMove kMoves[] = {
        {"at the start", three, 0ms, 1, 0},
        {"early in the first", three, 500ms, 1, 0},
        {"well into the first", three, 5s, 1, 0},
        {"on a chapter's start", three, 10s, 2, 0},
        {"a second into a chapter", three, 11s, 2, 0},
        {"just past a second into it", three, 11001ms, 2, 1},
        {"the moment before the next", three, 19999ms, 2, 1},
        {"in the last", three, 25s, std::nullopt, 2},
        {"early in the last", three, 20500ms, std::nullopt, 1},
        {"before the first chapter", late, 2s, 0, std::nullopt},
        {"no chapters", {}, 2s, std::nullopt, std::nullopt},
    };
    for (const auto& move : kMoves) {
        EXPECT_EQ(NextChapter(move.chapters, move.position), move.next) << move.name;
        EXPECT_EQ(PreviousChapter(move.chapters, move.position), move.previous) << move.name;
    }
}

TEST(ChapterMoves, SayWhichChapterOfHowMany)
{
    // The index counts from zero but is shown from one, and a chapter without a title loses the
    // colon too.
    const std::vector<MediaChapter> chapters = {{0ms, "Opening"}, {10s, ""}, {20s, "Ä tarn"}};
    EXPECT_EQ(ChapterText(0, chapters), "Chapter 1/3: Opening");
    EXPECT_EQ(ChapterText(1, chapters), "Chapter 2/3");
    EXPECT_EQ(ChapterText(2, chapters), "Chapter 3/3: Ä tarn");
}

class ChapterKeys : public PlayerForms {
protected:
    // `!` or `@`, typed with Shift into the focused seek bar.
    static void type(Qt::Key key)
    {
        QWidget* window = Form1->Widget();
        QApplication::setActiveWindow(window);
        QWidget* focus = window->focusWidget();
        QTest::keyClick(focus ? focus : window, key, Qt::ShiftModifier);
    }
};

TEST_F(ChapterKeys, LandExactlyOnTheChaptersAndKeepPausedOrPlaying)
{
    start({m_clips.quadrantVideoWithChapters().string()});
    Form1->Show();
    TMediaPlayer& player = *Form1->MediaPlayer1;
    ASSERT_EQ(player.Chapters().size(), 3u);
    // A unit of the bar is 100 ms: the chapters at 1000 and 1600 ms give the marks 10 and 16.
    EXPECT_EQ(Form1->TrackBar1->Marks(), (std::vector<int>{0, 10, 16})) << "in seek-bar units";
    // Paused, the position cannot run on, so the presses below can be checked to the millisecond.
    Form1->pauseClick(nullptr);
    ASSERT_EQ(player.Mode(), mpPaused);
    Form1->TrackBar1->SetFocus();

    struct Press {
        Qt::Key key;
        int position;
        const char* text;
    };
    // Each press starts where the last one ended. From 1600, the exact start of chapter 3, `!`
    // goes back to 1000 instead of starting chapter 3 over.
    const Press kPresses[] = {
        {Qt::Key_At, 1000, "Chapter 2/3: Lime and yellow"},
        {Qt::Key_At, 1600, "Chapter 3/3"},
        {Qt::Key_At, 1600, "Chapter 3/3"}, // past the last: nothing happens
        {Qt::Key_Exclam, 1000, "Chapter 2/3: Lime and yellow"},
        {Qt::Key_Exclam, 0, "Chapter 1/3: Red and blue"},
    };
    for (const auto& press : kPresses) {
        type(press.key);
        EXPECT_EQ(player.Position(), press.position) << press.text;
        EXPECT_EQ(Form1->Keys->ShownText(), press.text);
        EXPECT_NE(player.Mode(), mpPlaying) << "a paused film stays paused";
    }

    // The presses left the film at 0, so `@` leads to chapter 2. It plays on from there, so the
    // position has only a lower bound.
    player.Play();
    type(Qt::Key_At);
    EXPECT_EQ(Form1->Keys->ShownText(), "Chapter 2/3: Lime and yellow");
    EXPECT_EQ(player.Mode(), mpPlaying) << "a playing film plays on from the chapter";
    EXPECT_GE(player.Position(), 1000);

    Form1->OpenFromDesktop(m_clips.quadrantVideo().string());
    EXPECT_TRUE(Form1->TrackBar1->Marks().empty()) << "a file without chapters has no marks";
}

} // namespace
