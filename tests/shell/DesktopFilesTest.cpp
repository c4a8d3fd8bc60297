/*
 * Tests how the player enters itself in the desktop's files, on two levels. Tables check the pure
 * text work, which is the editing of a mimeapps list and the quoting of an Exec argument. The
 * fixture tests then let DesktopAssociations::Apply write real files in a private home and ask
 * xdg-mime for the result, or start the entry through gio, so that the desktop's own tools judge
 * it. Those tools run as child processes and find the files through the environment, so the
 * fixture must be set up before a command runs.
 */
#include "rtl/Exception.h"
#include "rtl/MediaFileTypes.h"
#include "shell/DesktopAssociations.h"
#include "shell/DesktopEntry.h"
#include "shell/MimeApps.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path)
{
    // A file that cannot be opened reads as "", so a missing file shows up as a failed comparison
    // and not as an error of its own.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // following command reads it. Earlier contents are replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// Single quotes for sh: the text exactly, whatever it holds.
std::string shellQuoted(const std::string& text)
{
    // Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a command line in sh and returns its standard output.
std::string output(const std::string& command)
{
    std::string text;
    // A pipe that cannot be opened gives "", the same as a command that prints nothing. Standard
    // error is not caught unless the command redirects it itself.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, count);
        ::pclose(pipe);
    }
    return text;
}

// A private home, with no desktop named, so that xdg-mime reads the generic
// files.
class DesktopFolders : public ::testing::Test {
protected:
    DesktopFolders()
    {
        // Commands started later inherit this environment, so clearing the variables here is
        // enough to reach xdg-mime.
        for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                     "GNOME_DESKTOP_SESSION_ID"})
            ::unsetenv(variable);
    }

    fs::path mimeApps() const { return home.configHome() / "mimeapps.list"; }
    static std::string defaultFor(const std::string& mimeType)
    {
        // The answer loses its final newline so that it compares equal to a bare entry name. It is
        // "" when xdg-mime names no default, and its complaints are thrown away.
        std::string answer = output("xdg-mime query default " + mimeType + " 2>/dev/null");
        while (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    }

    // Must stay above root: members are initialised in the order of their declaration, and root is
    // read from home.
    PrivateHome home{"tarnview-shell"};
    const fs::path root = home.root();
};

TEST(MimeApps, ChangesOnlyTheNamedDefaults)
{
    struct Change {
        bool set;
        const char* mimeType;
    };
    // One edit of a list: the text before, the changes applied in order to the same object, and
    // the whole text expected after, so that a stray byte elsewhere in the file fails too.
    struct Case {
        const char* name;
        std::string before;
        std::vector<Change> changes;
        std::string after;
    };
    // The rules the cases fix: a type matches in any case but keeps the file's spelling, and a
    // chosen entry moves to the front without being doubled, so "vlc;tarnview;mpv" becomes
    // "tarnview;vlc;mpv". A line that needs no change keeps its blanks and its CRLF. Removal looks
    // only in [Default Applications], and a missing section is added at the end after a blank
    // line.
    const Case cases[] = {
        {"empty file",
         "",
         {{true, "audio/mpeg"}},
         "[Default Applications]\naudio/mpeg=tarnview.desktop;\n"},
        {"new line after the section's last entry, blank lines and other sections kept",
         "# mine\n[Default Applications]\ntext/plain=gedit.desktop;\n\n[Added Associations]\n"
         "audio/mpeg=vlc.desktop;\n",
         {{true, "audio/mpeg"}},
         "# mine\n[Default Applications]\ntext/plain=gedit.desktop;\naudio/mpeg=tarnview.desktop;\n"
         "\n[Added Associations]\naudio/mpeg=vlc.desktop;\n"},
        {"first choice, others kept behind; any case of the type",
         "[Default Applications]\nVideo/MPEG = vlc.desktop;tarnview.desktop;mpv.desktop\n",
         {{true, "video/mpeg"}},
         "[Default Applications]\nVideo/MPEG=tarnview.desktop;vlc.desktop;mpv.desktop;\n"},
        {"already first: the line keeps its bytes",
         "[Default Applications]\r\naudio/midi = tarnview.desktop ;\r\n",
         {{true, "audio/midi"}},
         "[Default Applications]\r\naudio/midi = tarnview.desktop ;\r\n"},
        {"removed: the others stay",
         "[Default Applications]\naudio/x-wav=tarnview.desktop;audacity.desktop;\n",
         {{false, "audio/x-wav"}},
         "[Default Applications]\naudio/x-wav=audacity.desktop;\n"},
        {"removed: the line goes when it named only Tarnview",
         "#c\n[Default Applications]\naudio/x-wav=tarnview.desktop;\ntext/plain=gedit.desktop;",
         {{false, "audio/x-wav"}},
         "#c\n[Default Applications]\ntext/plain=gedit.desktop;"},
        {"removed where it is not: nothing changes",
         "[Default Applications]\naudio/x-wav=audacity.desktop;\n[Added Associations]\n"
         "audio/mpeg=tarnview.desktop;\n",
         {{false, "audio/x-wav"}, {false, "audio/mpeg"}},
         "[Default Applications]\naudio/x-wav=audacity.desktop;\n[Added Associations]\n"
         "audio/mpeg=tarnview.desktop;\n"},
        {"no final newline, no section",
         "[Added Associations]\naudio/mpeg=vlc.desktop;",
         {{true, "audio/mpeg"}},
         "[Added Associations]\naudio/mpeg=vlc.desktop;\n\n[Default Applications]\n"
         "audio/mpeg=tarnview.desktop;\n"},
    };
    for (const Case& c : cases) {
        MimeApps list(c.before);
        for (const Change& change : c.changes) {
            if (change.set)
                list.setDefault(change.mimeType, "tarnview.desktop");
            else
                list.removeDefault(change.mimeType, "tarnview.desktop");
        }
        EXPECT_EQ(list.text(), c.after) << c.name;
    }
}

TEST(DesktopEntry, ExecArgumentQuotedAndEscapedTwice)
{
    struct Case {
        std::string path, exec;
    };
    // Two layers are at work. Quoting puts a backslash before a quote, backtick, dollar or
    // backslash, then the string escape of the entry file doubles each backslash. So a quote in
    // the path gets two backslashes before it, and one backslash becomes four; the C++ literals
    // double them once more. A percent sign is doubled because it starts a field code, but needs
    // no quotes.
    const Case cases[] = {
        {"/usr/bin/tarnview", "/usr/bin/tarnview"},
        {"/opt/my player/tarnview", "\"/opt/my player/tarnview\""},
        {"/opt/\"q\"/t", "\"/opt/\\\\\"q\\\\\"/t\""},
        {"/opt/a\\b", "\"/opt/a\\\\\\\\b\""},
        {"/opt/$HOME/`id`", "\"/opt/\\\\$HOME/\\\\`id\\\\`\""},
        {"/opt/100%/t", "/opt/100%%/t"},
        {"/opt/caf\xc3\xa9/t", "/opt/caf\xc3\xa9/t"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopEntry::ExecArgument(c.path), c.exec) << c.path;
    // The byte 0xFF never occurs in UTF-8, so this path cannot be written into an entry and must
    // raise.
    EXPECT_THROW(DesktopEntry::ExecArgument("/opt/\xff/t"), Exception);
}

TEST(DesktopAssociations, MimeTypesFromTheSharedDatabase)
{
    // The types listed must be among those returned; others may come as well, since the answer
    // depends on the installed database.
    struct Case {
        const char* extension;
        std::vector<std::string> include;
    };
    const Case cases[] = {
        {".AVI", {"video/x-msvideo"}},
        {".MP3", {"audio/mpeg"}},
        {".MPG", {"video/mpeg"}},
        {".WAV", {"audio/x-wav", "audio/wav"}},
        {".MIDI", {"audio/midi", "audio/x-midi"}},
        {".MID", {"audio/midi", "audio/x-midi"}},
    };
    for (const Case& c : cases) {
        const auto types = DesktopAssociations::MimeTypesFor(c.extension);
        for (const std::string& type : c.include)
            EXPECT_NE(std::ranges::find(types, type), types.end()) << c.extension << " " << type;
    }
}

TEST_F(DesktopFolders, TickedRowsOpenWithTarnviewAndClearedOnesGoBack)
{
    // MP3 already has a default, while AVI appears only under [Added Associations]. The first
    // Apply therefore has to put Tarnview before an existing choice and to add a new line, and the
    // second has to undo both.
    const std::string foreign = "# kept exactly\n"
                                "[Default Applications]\n"
                                "text/plain=gedit.desktop;\n"
                                "audio/mpeg=vlc.desktop;\n"
                                "\n"
                                "[Added Associations]\n"
                                "video/x-msvideo=vlc.desktop;\n";
    writeText(mimeApps(), foreign);
    // xdg-mime passes over entries whose program does not exist.
    writeText(home.dataHome() / "applications/vlc.desktop",
              "[Desktop Entry]\nType=Application\nName=VLC\nExec=true %U\n");
    const fs::path program = DesktopAssociations::RunningProgram();

    // WAV is cleared although Tarnview was never its default, which must do no harm.
    DesktopAssociations::Apply({{".AVI", true}, {".MP3", true}, {".WAV", false}}, program);
    EXPECT_EQ(defaultFor("video/x-msvideo"), "tarnview.desktop");
    EXPECT_EQ(defaultFor("audio/mpeg"), "tarnview.desktop");
    EXPECT_NE(defaultFor("audio/x-wav"), "tarnview.desktop");
    // The path is looked for as it stands, so the test expects to run from a folder whose name
    // needs no quoting.
    const std::string entry = readText(home.dataHome() / "applications/tarnview.desktop");
    // Several files chosen together reach one player, as a list.
    EXPECT_NE(entry.find("\nExec=" + program.string() + " %F\n"), std::string::npos) << entry;
    // The user's entry stands in for the installed one: it still offers
    // every type, not only the ticked rows'.
    for (const char* type : {"video/x-msvideo;", "audio/x-wav;", "video/x-matroska;", "video/mp4;"})
        EXPECT_NE(entry.find(type), std::string::npos) << type << " in " << entry;

    DesktopAssociations::Apply({{".AVI", false}, {".MP3", false}, {".WAV", false}}, program);
    EXPECT_NE(defaultFor("video/x-msvideo"), "tarnview.desktop");
    EXPECT_EQ(defaultFor("audio/mpeg"), "vlc.desktop");
    // Byte for byte the text from the start: the AVI line is gone because it named only Tarnview,
    // and the MP3 line is back to vlc.desktop alone.
    EXPECT_EQ(readText(mimeApps()), foreign);
}

// The installed entry is a file of its own: it must offer what the player
// plays, so that a file manager offers Tarnview for a film in any of them.
TEST(InstalledDesktopEntry, OffersEveryTypeThePlayerPlays)
{
    const std::string entry = readText(fs::path(TARNVIEW_PACKAGING) / "tarnview.desktop");
    // The newlines on both sides tie the match to one whole line, so the installed entry must list
    // exactly the types of MediaMimeTypes(), in the same order. A type added there has to be added
    // to the packaged file too.
    std::string expected = "\nMimeType=";
    for (const std::string& type : MediaMimeTypes())
        expected += type + ";";
    EXPECT_NE(entry.find(expected + "\n"), std::string::npos) << entry;
    // The installed entry names the bare program, to be found through PATH, where the user's own
    // entry holds a full path.
    EXPECT_NE(entry.find("\nExec=tarnview %F\n"), std::string::npos) << entry;
}

TEST_F(DesktopFolders, LinkedListIsReplacedWhereItLives)
{
    const fs::path real = root / "dotfiles/mimeapps.list";
    writeText(real, "# from a dotfile repository\n");
    ::chmod(real.c_str(), 0640);
    fs::create_directories(home.configHome());
    // The target is relative to the folder that holds the link, so this reaches the real list only
    // while the configuration folder lies directly under root.
    fs::create_symlink("../dotfiles/mimeapps.list", mimeApps());

    DesktopAssociations::Apply({{".MPG", true}}, "/usr/bin/tarnview");
    // Renaming a new file over the link would leave a plain file here and the real list untouched.
    // The link has to survive and the text has to arrive in its target.
    EXPECT_TRUE(fs::is_symlink(mimeApps()));
    EXPECT_EQ(readText(real).rfind("# from a dotfile repository\n", 0), 0u);
    EXPECT_NE(readText(real).find("video/mpeg=tarnview.desktop;"), std::string::npos);
    // The mode set above, 0640, must carry over to the replaced file; a newly created one would
    // take its mode from the umask.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(DesktopFolders, FailureNamesTheFileAndKeepsIt)
{
    // A folder cannot be read as a list, even by root, so this fails reliably where taking away
    // permissions might not.
    fs::create_directories(mimeApps()); // a folder where the list belongs
    try {
        DesktopAssociations::Apply({{".AVI", true}}, "/usr/bin/tarnview");
        FAIL() << "a list that cannot be read should raise";
    } catch (const Exception& e) {
        // The message must hold the full path, so that the user learns which file stopped the
        // change.
        EXPECT_NE(e.Message().find(mimeApps().string()), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(fs::is_directory(mimeApps()));
}

// The desktop starts the program through the entry: GLib's launcher passes the
// file to a program whose path holds blanks, quotes and other characters that
// the quoting must protect.
TEST_F(DesktopFolders, EntryStartsAProgramWithAnAwkwardPath)
{
    // No "%": GLib checks that the program exists before it undoes the "%%".
    const fs::path folder = root / "my \"odd\" $HOME `x` it's \\ caf\xc3\xa9";
    const fs::path program = folder / "player.sh";
    const fs::path record = root / "arguments";
    // The script writes its arguments, one a line, to a ".part" file and then renames it. The wait
    // below looks only for the final name, so it can't catch a half-written record.
    writeText(program, "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > " +
                           shellQuoted(record.string() + ".part") + "\nmv " +
                           shellQuoted(record.string() + ".part") + " " +
                           shellQuoted(record.string()) + "\n");
    ::chmod(program.c_str(), 0755);
    const fs::path entry = home.dataHome() / "applications/tarnview.desktop";
    writeText(entry, DesktopEntry::Text(program, {"video/x-msvideo"}));
    const fs::path media = root / "a clip.avi";
    writeText(media, "x");

    // gio may return before the program has finished, so its output serves only to explain a
    // failure.
    const std::string launcher = output("gio launch " + shellQuoted(entry.string()) + " " +
                                        shellQuoted(media.string()) + " 2>&1");
    // Waits up to 200 times 25 ms, or 5 seconds, and stops as soon as the record exists.
    for (int i = 0; i < 200 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // One line exactly: the blank in "a clip.avi" must not split the path into two arguments. If
    // the program never ran, the record reads as "" and the message shows the launcher's output
    // and the entry.
    EXPECT_EQ(readText(record), media.string() + "\n") << launcher << readText(entry);
}

} // namespace
