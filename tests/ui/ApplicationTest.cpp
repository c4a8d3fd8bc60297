/*
 * Tests how errors become message boxes and how forms are created, closed and destroyed, through
 * the one global Application object. Where boxes are expected, a MessageBoxWatcher records them
 * and presses the first button, so that the blocking calls return and the list can be compared
 * afterwards. ProbeForm and WaitingForm are steered and read through static fields, which outlive
 * a test: a failure flag has to be cleared again and created forms deleted, or the next test
 * starts from the wrong state.
 */
#include "MessageBoxWatcher.h"

#include "ui/ErrorBoxText.h"
#include "ui/TApplication.h"
#include "ui/TForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(ErrorBoxText, DotOnlyAfterCharactersThatSortAfterIt)
{
    struct Case {
        std::string message, shown;
    };
    // '.' is 0x2E, so '/' (0x2F) gets a dot while '-' (0x2D), ',', ')' and a quote do not. The
    // UTF-8 case ends in byte 0xA9, which must compare as 169: as a signed char it would be -87
    // and get no dot. An empty message has no last character and stays empty.
    const Case cases[] = {
        {"Unknown error code", "Unknown error code."},
        {"No MCI device open", "No MCI device open."},
        {"Ends in a dot.", "Ends in a dot."},
        {"Ends in a blank ", "Ends in a blank "},
        {"Ends in a comma,", "Ends in a comma,"},
        {"Ends in a dash-", "Ends in a dash-"},
        {"Ends in a slash/", "Ends in a slash/."},
        {"Invalid data type for 'Open Dir'", "Invalid data type for 'Open Dir'"},
        {"Ends in a digit 7", "Ends in a digit 7."},
        {"Ends in a bracket)", "Ends in a bracket)"},
        {"Ends in UTF-8 \xc3\xa9", "Ends in UTF-8 \xc3\xa9."},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(ShowException, ErrorBoxWithTitleIconAndOneButton)
{
    MessageBoxWatcher watcher;
    Application->SetTitle("clip.avi");
    Application->ShowException(Exception("Unknown error code"));
    Application->SetTitle("Tarnview");
    EXPECT_EQ(watcher.seen(), (std::vector<MessageBoxWatcher::Seen>{
                                  {"clip.avi", "Unknown error code.", QMessageBox::Critical, 1}}));
}

TEST(ShowException, SameMessageIsNotShownAgainWhileItsBoxIsOpen)
{
    // Limits the extra calls to the first box. The last ShowException below opens a box with the
    // same text, which would otherwise set off another round and raise the final count above
    // three.
    bool repeated = false;
    MessageBoxWatcher watcher([&](const MessageBoxWatcher::Seen& box) {
        if (box.text != "No MCI device open." || repeated)
            return;
        repeated = true;
        QTimer::singleShot(0, [] {
            Application->ShowException(Exception("No MCI device open")); // returns at once
            Application->ShowException(Exception("Failed to set data for 'Open Dir'"));
        });
    });
    Application->ShowException(Exception("No MCI device open"));
    // Three calls but two boxes: the repeat was dropped, while the different message got a box of
    // its own.
    ASSERT_EQ(watcher.seen().size(), 2u);
    EXPECT_EQ(watcher.seen()[1].text, "Failed to set data for 'Open Dir'");

    // Once closed, the message shows again.
    Application->ShowException(Exception("No MCI device open"));
    EXPECT_EQ(watcher.seen().size(), 3u);
}

TEST(DispatchEvent, EscapingExceptionsGoToTheErrorBox)
{
    MessageBoxWatcher watcher;
    bool after = false;
    DispatchEvent([] { throw Exception("Unknown error code"); });
    DispatchEvent([] { throw std::runtime_error("bad_alloc"); });
    DispatchEvent([&] { after = true; });
    ASSERT_EQ(watcher.seen().size(), 2u);
    EXPECT_EQ(watcher.seen()[0].text, "Unknown error code.");
    EXPECT_EQ(watcher.seen()[1].text, "bad_alloc.");
    EXPECT_TRUE(after);
}

TEST(DispatchEvent, TheQuietEAbortShowsNoBox)
{
    MessageBoxWatcher watcher;
    bool after = false;
    DispatchEvent([] { throw EAbort(); });
    DispatchEvent([&] { after = true; });
    EXPECT_TRUE(watcher.seen().empty());
    EXPECT_TRUE(after);
}

TEST(MessageBox, FlagsZeroGiveOneOkButtonAndNoIcon)
{
    MessageBoxWatcher watcher;
    // The call blocks until the watcher presses the only button, which gives IDOK. The text stays
    // as passed, without the dot ShowException would add.
    EXPECT_EQ(Application->MessageBox("Can't open root", "SHIT!", 0), IDOK);
    EXPECT_EQ(watcher.seen(), (std::vector<MessageBoxWatcher::Seen>{
                                  {"SHIT!", "Can't open root", QMessageBox::NoIcon, 1}}));
}

// A form that logs its creation steps; its constructor reaches itself through
// the reference, as the player's constructor does.
struct ProbeForm : TForm {
    static inline ProbeForm* reference = nullptr;
    static inline std::vector<std::string> log;
    static inline bool failOnCreate = false;
    static inline bool failInConstructor = false;

    explicit ProbeForm(TObject* owner) : TForm(owner)
    {
        // Holds only if CreateForm stores the pointer before the constructor body runs.
        log.push_back(reference == this ? "constructor sees the reference" : "no reference");
        OnCreate = [](TObject*) {
            log.push_back("OnCreate");
            if (failOnCreate)
                throw Exception("Invalid data type for 'Open Dir'");
        };
        // Thrown with the TForm base already built, so unwinding runs the base destructor, and the
        // owner's component count must come out unchanged.
        if (failInConstructor)
            throw Exception("Unknown error code");
    }
};

TEST(CreateForm, ReferenceFirstThenConstructorThenOnCreate)
{
    ProbeForm::log.clear();
    Application->CreateForm(ProbeForm::reference);
    EXPECT_EQ(ProbeForm::log,
              (std::vector<std::string>{"constructor sees the reference", "OnCreate"}));
    EXPECT_EQ(Application->MainForm(), ProbeForm::reference);
    delete ProbeForm::reference;
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST(CreateForm, OnCreateErrorIsShownAndCreationGoesOn)
{
    ProbeForm::log.clear();
    ProbeForm::failOnCreate = true;
    MessageBoxWatcher watcher;
    // OnCreate runs on a finished object, so its error goes to a box and the form is kept; a
    // constructor error leaves no object to keep.
    Application->CreateForm(ProbeForm::reference);
    ProbeForm::failOnCreate = false;
    ASSERT_NE(ProbeForm::reference, nullptr);
    ASSERT_EQ(watcher.seen().size(), 1u);
    EXPECT_EQ(watcher.seen()[0].text, "Invalid data type for 'Open Dir'");
    delete ProbeForm::reference;
}

TEST(CreateForm, ConstructorErrorClearsTheReferenceAndPassesOn)
{
    ProbeForm::failInConstructor = true;
    const int forms = Application->ComponentCount();
    EXPECT_THROW(Application->CreateForm(ProbeForm::reference), Exception);
    ProbeForm::failInConstructor = false;
    EXPECT_EQ(ProbeForm::reference, nullptr);
    EXPECT_EQ(Application->ComponentCount(), forms);
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// Shows itself in its constructor and waits there, as the player's window
// does for a web server, until it is hidden or the application ends; closed
// meanwhile by the window manager.
struct WaitingForm : TForm {
    static inline WaitingForm* reference = nullptr;
    static inline int closes = 0;

    explicit WaitingForm(TObject* owner) : TForm(owner)
    {
        OnClose = [](TObject*, TCloseAction&) { ++closes; };
        Show();
        // Fires only when the loop below processes events, so the close arrives while CreateForm
        // is still inside the constructor.
        QTimer::singleShot(0, [this] { Widget()->close(); });
        QElapsedTimer waited;
        waited.start();
        // The ten-second limit turns a close that fails to hide the form into a failed test
        // instead of a hang.
        while (Visible() && !Application->Terminated() && waited.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

TEST(CreateForm, AFormClosedWhileItsConstructorWaitsHidesWithoutOnClose)
{
    // OnClose stores what OnCreate reads, which has not run yet.
    Application->CreateForm(ProbeForm::reference); // the main form
    WaitingForm::closes = 0;
    // ProbeForm already holds the main form's place, so closing this one must not end the
    // application.
    Application->CreateForm(WaitingForm::reference);
    EXPECT_FALSE(WaitingForm::reference->Visible());
    EXPECT_EQ(WaitingForm::closes, 0);
    EXPECT_FALSE(Application->Terminated());
    // Once created, a close runs OnClose as ever.
    WaitingForm::reference->Show();
    WaitingForm::reference->Close();
    EXPECT_EQ(WaitingForm::closes, 1);
    delete WaitingForm::reference;
    delete ProbeForm::reference;
}

TEST(FormDestruction, OwnerDestroysItsFormsHiddenAndRunsOnDestroy)
{
    auto* owner = new TForm;
    auto* owned = new TForm(owner);
    owned->Show();
    // Starts true, so the test also fails if OnDestroy never runs.
    bool visibleInOnDestroy = true;
    int destroys = 0;
    owned->OnDestroy = [&](TObject*) {
        ++destroys;
        visibleInOnDestroy = owned->Widget()->isVisible();
    };
    // Destroys both forms and leaves `owned` dangling, so only the locals written by the handler
    // are read afterwards.
    delete owner;
    EXPECT_EQ(destroys, 1);
    EXPECT_FALSE(visibleInOnDestroy);
}

} // namespace
