/*
 * Drives the association dialog against a registry and desktop folders that live only as long as a
 * test or a case. Reading goes from hive to boxes: setRow or a written hive prepares the keys,
 * FormActivate reads them, and boxes() is compared. Writing goes the other way: setBoxes or a tick
 * inside the running dialog sets the choice, FormClose stores it, and readRow looks at the result
 * without creating keys. The dialog belongs to the fixture while table-driven cases replace the
 * home, so each such case must set the boxes it depends on.
 */
#include "registry/TempConfigHome.h"
#include "ui/MessageBoxWatcher.h"

#include "association/AscMainForm.h"
#include "registry/RegistryError.h"
#include "registry/TRegistry.h"
#include "ui/TButton.h"
#include "ui/TCheckBox.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The exact text a ticked row must hold after a close. Reading accepts more than this: the cases
// below also tick a box for a command in another folder, but not for the name in capitals.
const std::string kCommand = "c:\\windows\\Tarnview.exe %1";
// Six extensions share five boxes: the last two both follow the MIDI box when written. The order
// matters, because the writing test pairs this array with its expected rows by index.
const char* const kExtensions[] = {".AVI", ".MP3", ".MPG", ".WAV", ".MIDI", ".MID"};

// The five boxes, in the column's order: AVI, MP3, MPG, WAV, MIDI.
using Boxes = std::vector<bool>;

// What one extension key holds, read without creating anything.
struct Row {
    std::optional<std::string> defaultValue; // nullopt: no key at all
    bool hasShell = false;
    std::string command;
    friend bool operator==(const Row&, const Row&) = default;
};

// GoogleTest finds this operator through the argument's namespace and uses it to print rows that
// differ, so it has to stay in the same namespace as Row.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    // A restored .MP3 row prints as {"mp3file", no shell, ""}, so a missing key and an empty
    // default value can be told apart in a failure.
    return out << "{" << (row.defaultValue ? '"' + *row.defaultValue + '"' : "no key") << ", "
               << (row.hasShell ? "shell" : "no shell") << ", \"" << row.command << "\"}";
}

// Walks down one extension in steps, each OpenKey continuing from the key opened before it.
// Passing false keeps the look from creating the very keys whose absence a test wants to see.
Row readRow(const std::string& extension)
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    Row row;
    // The untouched Row has no default value, which differs from a key that exists with an empty
    // one.
    if (!registry.OpenKey(extension, false))
        return row;
    row.defaultValue = registry.ReadString("");
    row.hasShell = registry.OpenKey("Shell", false);
    // Command stays empty when this key is missing, so hasShell is what separates a bare Shell key
    // from none.
    if (registry.OpenKey("Open\\Command", false))
        row.command = registry.ReadString("");
    return row;
}

// A ticked row has its class name emptied as well as its command set; a class name left over from
// another program would make the comparison fail.
const Row kAssociated{"", true, kCommand};
// A cleared row gets its class name back and has no Shell key at all, so a row that only had its
// command emptied does not match.
Row restored(const char* className)
{
    return {className, false, ""};
}

// Prepares one extension. The assertions inside end only this helper, not the test that called it.
// Without a command no Shell key is made, which is how a file class of another program is set up.
void setRow(const std::string& extension, const std::string& defaultValue,
            const std::optional<std::string>& command)
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(registry.OpenKey(extension, true));
    registry.WriteString("", defaultValue);
    if (command) {
        // Relative to the extension's key opened above, so the default value has to be written
        // before moving down here.
        ASSERT_TRUE(registry.OpenKey("Shell\\Open\\Command", true));
        registry.WriteString("", *command);
    }
}

// Each test gets its own registry and desktop folders.
class Association : public ::testing::Test {
protected:
    Boxes boxes() const
    {
        return {dialog.AVI->Checked(), dialog.MP3->Checked(), dialog.MPG->Checked(),
                dialog.WAV->Checked(), dialog.MIDI->Checked()};
    }
    // Expects five values in the order boxes() returns them; a shorter vector would be read past
    // its end.
    void setBoxes(const Boxes& ticked)
    {
        TCheckBox* all[] = {dialog.AVI, dialog.MP3, dialog.MPG, dialog.WAV, dialog.MIDI};
        for (std::size_t i = 0; i < 5; ++i)
            all[i]->SetChecked(ticked[i]);
    }
    // Shows the dialog modally; `act` runs once it is up (and again after each
    // error box until it returns true).
    void showModal(std::function<bool()> act)
    {
        // The timer can live on the stack because ShowModal returns only after the dialog has
        // closed, while its event loop delivers the ticks.
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // While an error box is up, it is the active modal widget and the tick is skipped.
            // This also keeps `act` from being entered a second time when its own click is still
            // waiting behind such a box.
            if (QApplication::activeModalWidget() != dialog.Widget() || !dialog.Visible())
                return;
            if (act())
                driver.stop();
        });
        driver.start(10);
        dialog.ShowModal();
    }

    // Declared before the dialog, so it is set up first and removed last: the dialog is built and
    // destroyed with the private folders in place.
    TempConfigHome home;
    TAscMain dialog{nullptr};
};

// In each case the box under test starts in the opposite state to the expected one, so a box that
// reading leaves alone is noticed.
TEST_F(Association, ReadingTicksWhatTheCommandsSay)
{
    struct Case {
        const char* name;
        // Kept as a function because the keys may be written only once the case's own home exists.
        std::function<void()> hive;
        Boxes before, after;
    };
    const Case cases[] = {
        {"no file classes at all",
         [] {},
         {true, true, true, true, true},
         {false, false, false, false, false}},
        {"the documented command",
         [] { setRow(".AVI", "", kCommand); },
         {false, false, false, false, false},
         {true, false, false, false, false}},
        {"the name only in capitals",
         [] { setRow(".MP3", "", "C:\\WINDOWS\\TARNVIEW.EXE %1"); },
         {false, true, false, false, false},
         {false, false, false, false, false}},
        {"another folder",
         [] { setRow(".MPG", "", "/opt/Tarnview/bin/player \"%1\""); },
         {false, false, false, false, false},
         {false, false, true, false, false}},
        {"another program",
         [] { setRow(".WAV", "", "/usr/bin/mpv %1"); },
         {false, false, false, true, false},
         {false, false, false, false, false}},
        {"no .MIDI key: .MID decides",
         [] { setRow(".MID", "", kCommand); },
         {false, false, false, false, false},
         {false, false, false, false, true}},
        {".MIDI associated, .MID not: .MID decides",
         [] {
             // Both keys exist and disagree. .MIDI alone would tick the box; .MID has a class name
             // but no command, so the box must end up cleared.
             setRow(".MIDI", "", kCommand);
             setRow(".MID", "MIDfile", std::nullopt);
         },
         {false, false, false, false, true},
         {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's home for one pass, so keys from the case before cannot influence
        // this one.
        TempConfigHome fresh;
        c.hive();
        setBoxes(c.before);
        dialog.FormActivate(&dialog);
        EXPECT_EQ(boxes(), c.after);
    }
}

// Reading is not free of side effects: it leaves the whole path down to Command behind for each
// extension, with empty values.
TEST_F(Association, ReadingCreatesMissingKeysWithoutValues)
{
    // A key that already exists must keep its class name while the path below it is added, as the
    // last check confirms.
    setRow(".MID", "MIDfile", std::nullopt);
    dialog.FormActivate(&dialog);
    for (const char* extension : kExtensions) {
        SCOPED_TRACE(extension);
        TRegistry registry;
        registry.SetRootKey(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(registry.OpenKey(std::string(extension) + "\\Shell\\Open\\Command", false));
        EXPECT_EQ(registry.ReadString(""), "");
    }
    EXPECT_EQ(readRow(".MIDI"), (Row{"", true, ""}));
    EXPECT_EQ(readRow(".MID"), (Row{"MIDfile", true, ""}));
}

TEST_F(Association, CommandThatIsNoTextStopsTheReadingThere)
{
    // The .AVI command is a proper string, while the one for .MP3 is a number, which cannot be
    // read as text.
    home.writeHive("classes-root.hive", "tarnview-hive 1\n"
                                        "key \".AVI\" \"Shell\" \"Open\" \"Command\"\n"
                                        "value \"\" string \"c:\\\\windows\\\\Tarnview.exe %1\"\n"
                                        "key \".MP3\" \"Shell\" \"Open\" \"Command\"\n"
                                        "value \"\" number 1\n"
                                        "end\n");
    // .AVI starts cleared, so its tick proves it was read before the error. The others start
    // ticked, and since they have no matching command, a completed reading would have cleared
    // them.
    setBoxes({false, true, true, true, true});
    try {
        dialog.FormActivate(&dialog);
        FAIL() << "reading should raise the registry's error";
    } catch (const RegistryError& e) {
        EXPECT_EQ(e.Message(), "Invalid data type for ''");
    }
    // .AVI was read; .MP3 raised; the later rows were not reached.
    EXPECT_EQ(boxes(), (Boxes{true, true, true, true, true}));
}

TEST_F(Association, WritingStoresEveryRowFromTheBoxes)
{
    struct Case {
        const char* name;
        Boxes boxes;
        std::vector<Row> rows; // .AVI .MP3 .MPG .WAV .MIDI .MID
    };
    const Case cases[] = {
        {"all cleared",
         {false, false, false, false, false},
         {restored("avifile"), restored("mp3file"), restored("mpegfile"), restored("SoundRec"),
          restored("MIDIfile"), restored("MIDfile")}},
        {"all ticked",
         {true, true, true, true, true},
         {kAssociated, kAssociated, kAssociated, kAssociated, kAssociated, kAssociated}},
        {"AVI and MIDI",
         {true, false, false, false, true},
         {kAssociated, restored("mp3file"), restored("mpegfile"), restored("SoundRec"), kAssociated,
          kAssociated}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfigHome fresh;
        // Another program's choices are overwritten either way.
        setRow(".AVI", "VLC.avi", "/usr/bin/vlc %1");
        // Already opens with the program, but with other text; a ticked row must still be
        // rewritten to the exact command, and a cleared one must lose it.
        setRow(".MP3", "", "d:\\apps\\Tarnview\\Tarnview.exe \"%1\"");
        setBoxes(c.boxes);
        // FormClose could change the action to refuse the close; finding caHide again shows that
        // it let the close go on.
        TCloseAction action = caHide;
        dialog.FormClose(&dialog, action);
        EXPECT_EQ(action, caHide);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(readRow(kExtensions[i]), c.rows[i]) << kExtensions[i];
    }
}

// Cancel and Escape are no way to discard: they store the boxes exactly as Accept does.
TEST_F(Association, EveryWayOfClosingWritesWhatTheBoxesShow)
{
    struct Case {
        const char* name;
        std::function<void(TAscMain&)> close;
    };
    const Case cases[] = {
        {"Accept", [](TAscMain& d) { QTest::mouseClick(d.AscAccept->Widget(), Qt::LeftButton); }},
        {"Cancel", [](TAscMain& d) { QTest::mouseClick(d.AscCancel->Widget(), Qt::LeftButton); }},
        {"Escape", [](TAscMain& d) { QTest::keyClick(d.Widget(), Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfigHome fresh;
        showModal([&] {
            // Ticked while the dialog runs, because showing it reads the registry first and would
            // clear a tick set earlier.
            dialog.WAV->SetChecked(true);
            c.close(dialog);
            return true;
        });
        EXPECT_FALSE(dialog.Visible());
        EXPECT_EQ(readRow(".WAV"), kAssociated);
        EXPECT_EQ(readRow(".AVI"), restored("avifile"));
        dialog.WAV->SetChecked(false);
    }
}

TEST_F(Association, UntouchedShowingRewritesAllRows)
{
    setRow(".AVI", "", "/elsewhere/Tarnview %1");
    setRow(".MPG", "SomethingElse", std::nullopt);
    showModal([&] {
        dialog.AscAccept->Click();
        return true;
    });
    EXPECT_EQ(readRow(".AVI"), kAssociated);
    EXPECT_EQ(readRow(".MPG"), restored("mpegfile"));
    EXPECT_EQ(readRow(".MIDI"), restored("MIDIfile"));
    EXPECT_EQ(readRow(".MID"), restored("MIDfile"));
}

TEST_F(Association, RootThatCannotBeOpenedIsReportedForEachRow)
{
    // A link to itself cannot be read, also by root.
    fs::create_directories(home.hivePath("classes-root.hive").parent_path());
    fs::create_symlink("classes-root.hive", home.hivePath("classes-root.hive"));
    MessageBoxWatcher watcher;
    setBoxes({true, false, true, false, true});
    dialog.FormActivate(&dialog);
    EXPECT_EQ(boxes(), (Boxes{true, false, true, false, true}));
    TCloseAction action = caHide;
    dialog.FormClose(&dialog, action);
    const MessageBoxWatcher::Seen cantOpen{"SHIT!", "Can't open root", QMessageBox::NoIcon, 1};
    // Six extensions, each reported once by the reading and once by the writing, make twelve
    // boxes. One failed row does not stop the next.
    EXPECT_EQ(watcher.seen(), std::vector<MessageBoxWatcher::Seen>(12, cantOpen));
    // The failed writing must not have replaced the link with a hive of its own.
    EXPECT_TRUE(fs::is_symlink(home.hivePath("classes-root.hive")));
}

// A refused write during the close keeps the dialog open with the error
// shown; once the cause is gone, Cancel closes it and writes every row.
TEST_F(Association, RefusedWriteKeepsTheDialogOpen)
{
    const fs::path lock = home.hivePath("classes-root.hive.lock");
    std::vector<std::string> errors;
    bool dialogShownDuringError = false;
    MessageBoxWatcher watcher([&](const MessageBoxWatcher::Seen& box) {
        errors.push_back(box.text);
        dialogShownDuringError = dialog.Visible();
    });
    int step = 0;
    showModal([&] {
        // The first pass provokes the error and returns false, so the timer runs on; the second
        // comes only after the error box is gone and the dialog is active again.
        switch (step++) {
        case 0:
            // Writers lock the hive first; a folder in the lock's place stops
            // every write, also for root.
            dialog.MP3->SetChecked(true);
            // Removing a path that does not exist is no error, so this works whether or not a lock
            // file was left there.
            fs::remove(lock);
            fs::create_directory(lock);
            dialog.AscCancel->Click();
            return false;
        default:
            fs::remove(lock);
            dialog.AscCancel->Click();
            return true;
        }
    });
    // One message and not six: the first refused write ends the whole attempt, unlike a root that
    // cannot be opened.
    EXPECT_EQ(errors, (std::vector<std::string>{"Failed to set data for ''"}));
    EXPECT_TRUE(dialogShownDuringError);
    EXPECT_EQ(step, 2);
    EXPECT_FALSE(dialog.Visible());
    EXPECT_EQ(readRow(".MP3"), kAssociated);
    EXPECT_EQ(readRow(".WAV"), restored("SoundRec"));
}

TEST_F(Association, ClosingMakesTheDesktopFollow)
{
    dialog.AVI->SetChecked(true);
    TCloseAction action = caHide;
    dialog.FormClose(&dialog, action);
    std::ifstream file(home.root() / "mimeapps.list");
    // A list that was never written gives an empty string. That would satisfy the check for the
    // absent audio type, so the check for the video type has to stand beside it.
    const std::string list{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_NE(list.find("video/x-msvideo=tarnview.desktop;"), std::string::npos) << list;
    EXPECT_EQ(list.find("audio/mpeg"), std::string::npos) << list;
    EXPECT_TRUE(fs::exists(home.dataHome() / "applications/tarnview.desktop"));
}

// The desktop's files are a second copy of the choice: a failure there is
// shown, and the dialog closes with its rows written.
TEST_F(Association, DesktopFailureIsShownAndTheCloseGoesOn)
{
    fs::create_directories(home.root() / "mimeapps.list"); // a folder in the list's place
    std::vector<std::string> errors;
    MessageBoxWatcher watcher(
        [&](const MessageBoxWatcher::Seen& box) { errors.push_back(box.text); });
    showModal([&] {
        dialog.MPG->SetChecked(true);
        dialog.AscAccept->Click();
        return true;
    });
    EXPECT_FALSE(dialog.Visible());
    EXPECT_EQ(readRow(".MPG"), kAssociated);
    // Fatal, because the next check reads the first element.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find((home.root() / "mimeapps.list").string()), std::string::npos)
        << errors[0];
    // The obstacle must survive: the program may not clear away a folder to make room for its
    // list.
    EXPECT_TRUE(fs::is_directory(home.root() / "mimeapps.list"));
}

} // namespace
