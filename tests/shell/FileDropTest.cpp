/*
 * Sends made-up drag and drop events to the player's windows and compares the outcome with what
 * choosing the same file in the File > Open dialog gives. The state to compare is read from the
 * global forms into one value, so a test takes a snapshot, drops something and takes another. The
 * fixture restarts the player between runs, because forms and globals such as OpenDir would
 * otherwise carry state from one run into the next.
 */
#include "media/TMediaPlayer.h"
#include "player/FullPanel.h"
#include "player/TarnviewMain.h"
#include "ui/TApplication.h"
#include "ui/TLabel.h"
#include "ui/TMenuItem.h"
#include "ui/TPanel.h"
#include "ui/TTimer.h"

#include "../player/PlayerForms.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// What File > Open leaves behind: the texts, the layout and the state.
struct Opened {
    // The fields are filled by position in opened(), so their order here must match the
    // initialiser there.
    std::string caption;
    std::string title;
    std::string openfile;
    std::string openDir;
    std::string currentExt;
    std::string length;
    int clientWidth = 0;
    int clientHeight = 0;
    int screenPanelWidth = 0;
    int screenPanelHeight = 0;
    int left = 0;
    int top = 0;
    TFormBorderStyle borderStyle = bsNone;
    TMPModes mode = mpNotReady;
    bool timer1 = false;
    bool fullScreen = false;
    bool videoInMainWindow = false;
    // Being defaulted, this compares each field, so a field added above joins the comparisons
    // without further work; the printer below has to be extended by hand.
    friend bool operator==(const Opened&, const Opened&) = default;
};

// GoogleTest finds this by argument-dependent lookup and prints both states with it when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const Opened& o)
{
    return out << "'" << o.caption << "' title '" << o.title << "' openfile '" << o.openfile
               << "' dir '" << o.openDir << "' ext '" << o.currentExt << "' length " << o.length
               << " client " << o.clientWidth << "x" << o.clientHeight << " panel "
               << o.screenPanelWidth << "x" << o.screenPanelHeight << " at " << o.left << ","
               << o.top << " border " << o.borderStyle << " mode " << o.mode << " timer1 "
               << o.timer1 << " full screen " << o.fullScreen << " video in the main window "
               << o.videoInMainWindow;
}

// Reads the live forms, so it must run between start() and stop().
Opened opened()
{
    return {Form1->Caption(),
            Application->Title(),
            Form1->openfile->Caption(),
            OpenDir,
            CurrentExt,
            Form1->Label1->Caption(),
            Form1->ClientWidth(),
            Form1->ClientHeight(),
            Form1->ScreenPanel->Width(),
            Form1->ScreenPanel->Height(),
            Form1->Left(),
            Form1->Top(),
            Form1->BorderStyle(),
            Form1->MediaPlayer1->Mode(),
            Form1->Timer1->Enabled(),
            Form2->Visible(),
            Form1->MediaPlayer1->Display() == Form1->ScreenPanel};
}

enum class Target { MainWindow, FullScreenWindow };

// Offers the urls to a window as a drag over it, then drops them; true when
// the window took the drag.
bool dragAndDrop(Target target, const QList<QUrl>& urls)
{
    // The cast gives both branches of the conditional a common type; Form2 then converts to the
    // base pointer by itself.
    TForm* form = target == Target::MainWindow ? static_cast<TForm*>(Form1) : Form2;
    QMimeData data;
    data.setUrls(urls);
    const QPointF middle(form->Width() / 2.0, form->Height() / 2.0);
    QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the handlers have run, so the mime data on the stack outlives its
    // use in both events.
    QApplication::sendEvent(form->Widget(), &enter);
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent even if the drag was refused, which lets the tests for unwanted links check
    // the drop handling too.
    QApplication::sendEvent(form->Widget(), &drop);
    return enter.isAccepted();
}

// The player's windows, started with a video on the command line as the
// desktop starts it, so that there is something to show full screen.
class FileDrop : public PlayerForms {
protected:
    // The copy's name has a space and an umlaut, which a file URL carries percent-encoded, so a
    // drop succeeds only if the path is decoded again.
    void SetUp() override
    {
        const auto folder = std::filesystem::path(m_folder.path().toStdString());
        m_video = (folder / "second clip ä.mov").string();
        std::filesystem::copy_file(m_clips.quadrantVideoInRgb(), m_video);
        m_sound = m_clips.tone().string();
        start();
    }

    void start()
    {
        PlayerForms::start({m_clips.quadrantVideo().string()});
        // A marker that no test file lives under: it shows whether an open replaced the folder or
        // a refused drop left it alone.
        OpenDir = "/remembered";
    }

    void stop() { close(); }

    void goFullScreen() { Form1->Fullscreen1Click(Form1->Fullscreen1); }

    // What File > Open does with `path` chosen in its dialog, on fresh windows.
    Opened openThroughDialog(const std::string& path)
    {
        stop();
        start();
        // Queued before Open1Click because that call blocks in the modal dialog; the dialog's own
        // event loop then runs this step.
        QTimer::singleShot(0, [path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // A failure here returns from the lambda only, not from the test.
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path));
            // QFileDialog declares accept() protected, so it is invoked by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        Form1->Open1Click(Form1->Open1);
        // Taken before stop(), while the forms still show the opened file.
        Opened result = opened();
        stop();
        start();
        return result;
    }

    QTemporaryDir m_folder;
    std::string m_video;
    std::string m_sound;
};

QUrl fileUrl(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

TEST_F(FileDrop, DroppedFileOpensAsFileOpenOpensIt)
{
    const struct {
        const char* name;
        Target target;
        std::string file;
    } cases[] = {
        {"video on the main window", Target::MainWindow, m_video},
        {"sound on the main window", Target::MainWindow, m_sound},
        {"video on the full-screen window", Target::FullScreenWindow, m_video},
        {"sound on the full-screen window", Target::FullScreenWindow, m_sound},
    };
    for (const auto& c : cases) {
        // The reference always comes from the main window, so a drop on the full-screen window
        // must end in the same layout and visibility as File > Open does.
        const Opened expected = openThroughDialog(c.file);
        // Guards against a reference in which nothing plays, which a failed drop could match.
        ASSERT_EQ(expected.mode, mpPlaying) << c.name;
        ASSERT_EQ(expected.openDir, std::filesystem::path(c.file).parent_path().string());
        if (c.target == Target::FullScreenWindow)
            goFullScreen();
        EXPECT_TRUE(dragAndDrop(c.target, {fileUrl(c.file)})) << c.name;
        EXPECT_EQ(opened(), expected) << c.name;
        stop();
        start();
    }
}

TEST_F(FileDrop, SeveralFilesOpenTheFirstOneThePlayerTakes)
{
    // The sftp link is no local file and is passed over; the sound comes before the video, so it
    // is the one opened.
    const QList<QUrl> urls = {QUrl("sftp://host/home/ann/clip.avi"), fileUrl(m_sound),
                              fileUrl(m_video)};
    EXPECT_TRUE(dragAndDrop(Target::MainWindow, urls));
    EXPECT_EQ(Form1->openfile->Caption(), "tone.wav");
    EXPECT_EQ(Form1->MediaPlayer1->FileName(), m_sound);
}

TEST_F(FileDrop, LinksFromAWebBrowserArriveAsTheirAddresses)
{
    std::vector<std::vector<std::string>> arrived;
    // Replaces the form's handler, so the list is recorded here instead of being opened.
    Form1->OnDropFiles = [&](TObject*, const std::vector<std::string>& files) {
        arrived.push_back(files);
    };
    EXPECT_TRUE(dragAndDrop(Target::MainWindow, {QUrl("http://127.0.0.1:8080/films/a%20b.mkv"),
                                                 QUrl("ftp://127.0.0.1/c.avi"), fileUrl(m_sound),
                                                 QUrl("HTTPS://127.0.0.1/list.m3u8")}));
    // One call with three entries in drop order: the ftp link is gone, the file URL has become a
    // plain path, %20 stays encoded and HTTPS is lower case.
    EXPECT_EQ(arrived,
              (std::vector<std::vector<std::string>>{{"http://127.0.0.1:8080/films/a%20b.mkv",
                                                      m_sound, "https://127.0.0.1/list.m3u8"}}));
}

TEST_F(FileDrop, DropWithoutFileOrWebAddressChangesNothing)
{
    const struct {
        const char* name;
        QList<QUrl> urls;
    } drops[] = {
        {"an ftp link", {QUrl("ftp://127.0.0.1/clip.avi")}},
        {"a remote file", {QUrl("sftp://host/home/ann/clip.avi")}},
        {"no link at all", {}},
    };
    for (const Target target : {Target::MainWindow, Target::FullScreenWindow}) {
        if (target == Target::FullScreenWindow)
            goFullScreen();
        // Taken after the switch to full screen, so that the switch itself does not count as a
        // change.
        const Opened before = opened();
        // The snapshot holds no full file name of the media player, so it is compared separately.
        const std::string file = Form1->MediaPlayer1->FileName();
        for (const auto& drop : drops) {
            EXPECT_FALSE(dragAndDrop(target, drop.urls)) << drop.name;
            EXPECT_EQ(opened(), before) << drop.name;
            EXPECT_EQ(Form1->MediaPlayer1->FileName(), file) << drop.name;
        }
    }
}

} // namespace
