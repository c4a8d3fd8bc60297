/*
 * Checks how a form turns size, style, show and close requests into layout, events and window
 * state. A size assignment lays out the children and then runs OnResize before it returns; later
 * answers from the window system must not run it again, while a resize from outside must. Showing
 * runs OnShow, and closing runs OnClose, whose action decides whether the form hides. In a modal
 * showing, a failing handler brings up an error box and leaves the dialog open until a close
 * succeeds. Most tests use a form that logs its events, so order and number of runs can be
 * compared.
 */
#include "MessageBoxWatcher.h"

#include "rtl/Exception.h"
#include "ui/ScreenCenter.h"
#include "ui/TApplication.h"
#include "ui/TForm.h"
#include "ui/TMainMenu.h"
#include "ui/TPanel.h"
#include "ui/TScreen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A form whose client area holds a panel filling it, with a log of events.
struct LoggedForm {
    TForm form;
    TPanel* fill = new TPanel(&form);
    std::vector<std::string> log;

    LoggedForm()
    {
        fill->SetAlign(alClient);
        form.SetClientWidth(296);
        form.SetClientHeight(127);
        // The handlers are attached after the sizing above, so a new LoggedForm starts with an
        // empty log.
        form.OnResize = [this](TObject*) {
            log.push_back("resize " + std::to_string(form.ClientWidth()) + "x" +
                          std::to_string(form.ClientHeight()));
        };
        form.OnShow = [this](TObject*) { log.push_back("show"); };
    }
};

TEST(FormResize, RunsInsideTheAssignmentAfterTheLayout)
{
    LoggedForm f;
    int panelWidthSeen = -1;
    f.form.OnResize = [&](TObject*) { panelWidthSeen = f.fill->Width(); };
    f.form.SetClientWidth(400);
    // A width of 400 seen by the handler proves both that the panel was laid out first and that
    // OnResize ran before SetClientWidth returned.
    EXPECT_EQ(panelWidthSeen, 400);
}

TEST(FormResize, NestedAssignmentRunsNestedAndSeesTheNewSize)
{
    LoggedForm f;
    std::vector<std::string> calls;
    int depth = 0;
    f.form.OnResize = [&](TObject*) {
        ++depth;
        calls.push_back(std::to_string(depth) + ": " + std::to_string(f.form.ClientWidth()) + " " +
                        std::to_string(f.fill->Width()));
        // From 400 this starts a second run at 261. There the same assignment changes nothing, so
        // no third run follows and the recursion ends; the outer run then also finds 261 in place.
        f.form.SetClientWidth(261); // nested run, then the size is already in place
        calls.push_back(std::to_string(depth) + " after: " + std::to_string(f.form.ClientWidth()));
        --depth;
    };
    f.form.SetClientWidth(400);
    EXPECT_EQ(calls, (std::vector<std::string>{"1: 400 400", "2: 261 261", "2 after: 261",
                                               "1 after: 261"}));
    EXPECT_EQ(f.form.ClientWidth(), 261);
    EXPECT_EQ(f.fill->Width(), 261);
}

TEST(FormResize, OnlyWhenTheSizeReallyChanges)
{
    LoggedForm f;
    f.form.SetClientWidth(296);
    f.form.SetClientHeight(127);
    // Assigning the outer width goes through the frame calculation and must arrive at the same
    // client width, hence no event.
    f.form.SetWidth(f.form.Width());
    f.form.SetBounds(10, 20, f.form.Width(), f.form.Height()); // a move only
    EXPECT_TRUE(f.log.empty());

    f.form.SetClientHeight(57);
    EXPECT_EQ(f.log, (std::vector<std::string>{"resize 296x57"}));
}

TEST(FormResize, DetachedHandlerIsNotCalledButLayoutGoesOn)
{
    LoggedForm f;
    f.form.OnResize = nullptr;
    f.form.SetClientWidth(500);
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(f.fill->Width(), 500);
}

struct OuterSizeCase {
    const char* name;
    TFormBorderStyle style;
    bool menu;
    int clientWidth, clientHeight;
    int width, height;
};

TEST(FormOuterSize, AssumedFrameUntilMapped)
{
    // The assumed frame adds 8 by 34 to a sizeable form and 6 by 32 to a single or dialog one; a
    // menu bar adds 20 more in height. So 127 + 34 + 20 = 181 in the first case, and 57 + 32 = 89
    // for "single".
    const OuterSizeCase cases[] = {
        {"sizeable with menu", bsSizeable, true, 296, 127, 304, 181},
        {"sizeable", bsSizeable, false, 296, 127, 304, 161},
        {"single", bsSingle, false, 261, 57, 267, 89},
        {"dialog", bsDialog, false, 181, 113, 187, 145},
        {"none", bsNone, false, 315, 176, 315, 176},
    };
    for (const OuterSizeCase& c : cases) {
        TForm form;
        if (c.menu)
            form.SetMenu(new TMainMenu(&form));
        form.SetBorderStyle(c.style);
        form.SetClientWidth(c.clientWidth);
        form.SetClientHeight(c.clientHeight);
        EXPECT_EQ(form.Width(), c.width) << c.name;
        EXPECT_EQ(form.Height(), c.height) << c.name;
        // Sized by its outer bounds, the client area follows.
        form.SetWidth(c.width + 10);
        EXPECT_EQ(form.ClientWidth(), c.clientWidth + 10) << c.name;
    }
}

TEST(FormOuterSize, BorderStyleChangeKeepsTheClientSize)
{
    LoggedForm f;
    f.form.SetBorderStyle(bsSingle);
    EXPECT_EQ(f.form.ClientWidth(), 296);
    EXPECT_EQ(f.form.ClientHeight(), 127);
    // The narrower frame takes 2 off the outer width, 304 to 302. As the client size stays the
    // same, OnResize has no reason to run.
    EXPECT_EQ(f.form.Width(), 302);
    EXPECT_TRUE(f.log.empty());
}

TEST(ScreenCenter, HalfTheDifferenceTruncatedAndNeverNegative)
{
    struct Case {
        int screen, window, origin;
    };
    // (1024 - 305) / 2 is 359.5 and gives 359; (768 - 181) / 2 is 293.5 and gives 293. A window
    // larger than the screen starts at 0, so its top left corner stays visible.
    const Case cases[] = {{1024, 304, 360}, {1024, 305, 359}, {768, 181, 293},
                          {800, 800, 0},    {800, 801, 0},    {800, 1000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ScreenCenterOrigin(c.screen, c.window), c.origin) << c.screen << " " << c.window;
}

TEST(FormShowing, FirstShowingCentresAfterOnShowAndBringsASizeNotice)
{
    LoggedForm f;
    f.form.SetBorderStyle(bsNone); // no frame to learn after the placement
    f.form.SetPosition(poScreenCenter);
    f.form.SetBounds(5, 7, f.form.Width(), f.form.Height());
    int leftDuringShow = -1;
    f.form.OnShow = [&](TObject*) {
        f.log.push_back("show");
        leftDuringShow = f.form.Left();
    };
    f.form.Show();
    // Still the assigned 5, so the centring happens after OnShow, and a handler may yet change the
    // size that gets centred.
    EXPECT_EQ(leftDuringShow, 5);
    EXPECT_EQ(f.log, (std::vector<std::string>{"show", "resize 296x127"}));
    EXPECT_TRUE(f.form.Widget()->isVisible());
    // Twice the origin plus the size equals the screen size, or one less when the difference is
    // odd and was truncated.
    EXPECT_NEAR(2 * f.form.Left() + f.form.Width(), Screen->Width(), 1);
    EXPECT_NEAR(2 * f.form.Top() + f.form.Height(), Screen->Height(), 1);

    // Later showings keep the position and bring no size notice of their own.
    f.form.SetBounds(3, 4, f.form.Width(), f.form.Height());
    f.form.Hide();
    f.form.Show();
    // Screen centring applies to the first showing; a later one must not pull the form back from
    // where it was put.
    EXPECT_EQ(f.form.Left(), 3);
    EXPECT_EQ(f.log, (std::vector<std::string>{"show", "resize 296x127", "show"}));
}

TEST(FormShowing, ProgramSizingOfAShownWindowRunsOnResizeOnce)
{
    LoggedForm f;
    f.form.Show();
    // Lets the events of the first showing pass before the log is cleared, so that they are not
    // counted as results of the assignments below.
    QApplication::processEvents();
    f.log.clear();
    f.form.SetClientWidth(350);
    f.form.SetClientHeight(200);
    f.form.SetClientWidth(360);
    // The window system answers each request later; once the last answer is
    // in, none of them may have run OnResize again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.form.Widget()->windowHandle()->geometry().size() == QSize(360, 200); }));
    // Handles whatever is still queued behind the last answer, so a late extra run would show up
    // in the log.
    QApplication::processEvents();
    EXPECT_EQ(f.log,
              (std::vector<std::string>{"resize 350x127", "resize 350x200", "resize 360x200"}));
    EXPECT_EQ(f.form.ClientWidth(), 360);
    // A stale answer, such as one for 350 wide, must not have set the form or its widget back.
    EXPECT_EQ(f.form.Widget()->width(), 360);
}

TEST(FormShowing, UserResizeComesInAsASizeChange)
{
    LoggedForm f;
    f.form.Show();
    QApplication::processEvents();
    f.log.clear();
    // This bypasses the form's setters, so the form learns the size from the widget's resize
    // event. Width and height arrive together, hence one entry in the log.
    f.form.Widget()->resize(420, 240); // as the window manager would
    QApplication::processEvents();
    EXPECT_EQ(f.log, (std::vector<std::string>{"resize 420x240"}));
    EXPECT_EQ(f.form.ClientWidth(), 420);
    EXPECT_EQ(f.fill->Height(), 240);
}

TEST(FormShowing, BorderStyleChangeWhileShownRunsOnShowAgain)
{
    LoggedForm f;
    f.form.Show();
    f.log.clear();
    f.form.SetBorderStyle(bsSingle);
    // Changing the style brings the window up anew, which runs OnShow. No resize is logged,
    // because the client size is kept.
    EXPECT_EQ(f.log, (std::vector<std::string>{"show"}));
    EXPECT_TRUE(f.form.Widget()->isVisible());
    EXPECT_EQ(f.form.ClientWidth(), 296);
    // Fixed for the user, not for the program.
    EXPECT_EQ(f.form.Widget()->minimumSize(), f.form.Widget()->maximumSize());
    f.form.SetClientWidth(261);
    EXPECT_EQ(f.form.Widget()->width(), 261);
}

TEST(FormClose, ActionDecidesWhatHappens)
{
    struct Case {
        const char* name;
        TCloseAction action;
        bool visibleAfter;
    };
    const Case cases[] = {{"hide", caHide, false}, {"none", caNone, true}};
    for (const Case& c : cases) {
        TForm form;
        int closes = 0;
        form.OnClose = [&](TObject*, TCloseAction& action) {
            ++closes;
            // The handler receives hiding as the preset action and may replace it through the
            // reference; leaving it alone closes the form.
            EXPECT_EQ(action, caHide);
            action = c.action;
        };
        form.Show();
        form.Close();
        EXPECT_EQ(closes, 1) << c.name;
        EXPECT_EQ(form.Visible(), c.visibleAfter) << c.name;
        EXPECT_EQ(form.Widget()->isVisible(), c.visibleAfter) << c.name;
    }
}

TEST(FormClose, CloseBoxRunsClose)
{
    TForm form;
    int closes = 0;
    form.OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    form.Show();
    // Closing the Qt widget, as the window's close button does, has to lead to the same OnClose,
    // and to run it once.
    form.Widget()->close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(form.Visible());
}

TEST(FormClose, FailingHandlerIsShownAndTheCloseGoesOn)
{
    MessageBoxWatcher watcher;
    TForm form;
    form.OnClose = [](TObject*, TCloseAction&) {
        throw Exception("Failed to set data for 'Open Dir'");
    };
    form.Show();
    form.Close();
    // The handler threw before changing the action, so the preset hiding still applies. A modal
    // dialog differs: there a failed close keeps it up.
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.Widget()->isVisible());
    ASSERT_EQ(watcher.seen().size(), 1u);
    EXPECT_EQ(watcher.seen()[0].text, "Failed to set data for 'Open Dir'");
    EXPECT_EQ(watcher.seen()[0].icon, QMessageBox::Critical);
}

TEST(FormMaximized, ABorderlessFormFillsTheScreenOthersMaximize)
{
    const struct {
        const char* name;
        TFormBorderStyle border;
        bool fullScreen;
    } cases[] = {{"borderless", bsNone, true}, {"sizeable", bsSizeable, false}};
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const auto& c : cases) {
        TForm form;
        form.SetBorderStyle(c.border);
        // These bounds must give way to the whole screen when the borderless form is maximized.
        form.SetBounds(147, 361, 315, 176);
        form.SetWindowState(wsMaximized);
        form.Show();
        EXPECT_EQ(form.Widget()->isFullScreen(), c.fullScreen) << c.name;
        // For a form with a border the test goes no further than its not being full screen, since
        // its maximized size depends on the window manager.
        if (!c.fullScreen)
            continue;
        const TRect bounds{form.Left(), form.Top(), form.Width(), form.Height()};
        const TRect expected{screen.x(), screen.y(), screen.width(), screen.height()};
        EXPECT_EQ(bounds, expected);
        EXPECT_EQ(form.ClientWidth(), screen.width());
        EXPECT_EQ(form.Widget()->geometry(), screen);
        // Hidden and shown again, it covers the screen again.
        form.Hide();
        form.Show();
        EXPECT_TRUE(form.Widget()->isFullScreen());
        EXPECT_EQ(form.Widget()->geometry(), screen);
    }
}

TEST(FormModal, ShowModalRunsUntilClosedWithEventsGoingOn)
{
    TForm dialog;
    std::vector<std::string> log;
    dialog.OnActivate = [&](TObject*) { log.push_back("activate"); };
    dialog.OnClose = [&](TObject*, TCloseAction&) { log.push_back("close"); };
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // That the timer fires at all shows events running inside ShowModal. The third tick closes
        // the dialog, and the count stays at 3 because the loop has ended.
        if (++ticks == 3)
            dialog.Close();
    });
    ticker.start(5);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"activate", "close"}));
    EXPECT_FALSE(dialog.Widget()->isVisible());
}

TEST(FormModal, OnCloseWithCaNoneKeepsItOpen)
{
    TForm dialog;
    int closes = 0;
    dialog.OnClose = [&](TObject*, TCloseAction& action) {
        // Refuses the first close. The next tick asks again, with the action preset to hiding once
        // more, so two runs end the modal loop.
        if (++closes == 1)
            action = caNone;
    };
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { dialog.Close(); });
    ticker.start(5);
    dialog.ShowModal();
    EXPECT_EQ(closes, 2);
}

// The dialog's handlers fail once; the error box shows the failure while the
// dialog is still up, and the modal showing goes on until a close succeeds.
TEST(FormModal, FailingHandlerShowsTheErrorAndKeepsTheDialogUp)
{
    struct Case {
        const char* name;
        bool activateFails;
        int closeFailures;
        int closesRun;
    };
    // A failed close does not count as closed, so OnClose runs once more than it fails: two
    // failures give three runs. A failing OnActivate adds an error box but no extra close.
    const Case cases[] = {
        {"activate fails", true, 0, 1},
        {"close fails once", false, 1, 2},
        {"close fails twice", false, 2, 3},
    };
    for (const Case& c : cases) {
        TForm dialog;
        int closes = 0;
        dialog.OnActivate = [&](TObject*) {
            if (c.activateFails)
                throw Exception("Invalid data type for ''");
        };
        dialog.OnClose = [&](TObject*, TCloseAction&) {
            if (++closes <= c.closeFailures)
                throw Exception("Failed to set data for ''");
        };
        std::vector<bool> shownDuringBoxes;
        MessageBoxWatcher watcher(
            [&](const MessageBoxWatcher::Seen&) { shownDuringBoxes.push_back(dialog.Visible()); });
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            // While an error box is open it is the active modal widget, and the timer then leaves
            // the dialog alone; a close asked for at that moment would upset the count of runs.
            if (!QApplication::activeModalWidget() ||
                QApplication::activeModalWidget() == dialog.Widget())
                dialog.Close();
        });
        closer.start(5);
        EXPECT_EQ(dialog.ShowModal(), mrCancel) << c.name;
        EXPECT_EQ(closes, c.closesRun) << c.name;
        const std::size_t boxes = (c.activateFails ? 1 : 0) + c.closeFailures;
        ASSERT_EQ(watcher.seen().size(), boxes) << c.name;
        for (const auto& box : watcher.seen()) {
            EXPECT_EQ(box.caption, "Tarnview") << c.name;
            EXPECT_EQ(box.icon, QMessageBox::Critical) << c.name;
        }
        // One entry per box, each true: the dialog had not been hidden before its error was shown.
        EXPECT_EQ(shownDuringBoxes, std::vector<bool>(boxes, true)) << c.name;
        EXPECT_FALSE(dialog.Widget()->isVisible()) << c.name;
    }
}

// A close asked for while the error of a failed close is on screen (from the
// box's own loop) runs once that box is gone, rather than being lost.
TEST(FormModal, ACloseAskedForWhileTheErrorIsShownRunsNext)
{
    TForm dialog;
    int closes = 0;
    dialog.OnClose = [&](TObject*, TCloseAction&) {
        if (++closes == 1)
            throw Exception("Failed to set data for ''");
    };
    // Asks for the second close from within the error box of the first. It cannot run there, so
    // the dialog has to remember it until the box is gone.
    MessageBoxWatcher watcher([&](const MessageBoxWatcher::Seen&) { dialog.Close(); });
    // Queued before ShowModal starts and run by its loop, since ShowModal blocks until the dialog
    // closes.
    QTimer::singleShot(0, [&] { dialog.Close(); });
    bool lost = false;
    QTimer rescue; // a lost close would leave the dialog up for ever
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        // Records that the rescue was needed, so a lost close fails the test instead of hanging
        // it.
        lost = true;
        dialog.Close();
    });
    rescue.start(5000);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_FALSE(lost);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(watcher.seen().size(), 1U);
}

// Without border icons a dialog asks the window manager for no title bar (so
// for no buttons) and draws its caption in a strip that counts as its frame.
TEST(FormOuterSize, DialogWithoutBorderIconsDrawsItsOwnCaption)
{
    TForm dialog;
    dialog.SetBorderStyle(bsDialog);
    dialog.SetBorderIcons({});
    dialog.SetClientWidth(181);
    dialog.SetClientHeight(113);
    dialog.SetCaption("   Tarnview Opens:");
    const Qt::WindowFlags flags = dialog.Widget()->windowFlags();
    for (const Qt::WindowType hint :
         {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
          Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
        EXPECT_FALSE(flags.testFlag(hint)) << hint;
    EXPECT_EQ(dialog.Width(), 181);
    // The caption strip takes 20 above the 113 of the client area; no side frame is assumed, so
    // the width stays 181.
    EXPECT_EQ(dialog.Height(), 133);
    // Shown, the window system may add a border of its own; the strip stays.
    for (const bool shown : {false, true}) {
        if (shown)
            dialog.Show();
        EXPECT_EQ(dialog.ClientWidth(), 181) << shown;
        EXPECT_EQ(dialog.ClientHeight(), 113) << shown;
        // The strip is drawn inside the widget, so the widget is 133 high while ClientHeight
        // leaves the strip out.
        EXPECT_EQ(dialog.Widget()->size(), QSize(181, 133)) << shown;
    }
    dialog.SetBorderIcons({biSystemMenu}); // the window manager's title bar again
    EXPECT_TRUE(dialog.Widget()->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(dialog.ClientHeight(), 113);
    // With the title bar back in the window manager's hands the strip goes, and the widget shrinks
    // by 20 while the client area keeps its size.
    EXPECT_EQ(dialog.Widget()->size(), QSize(181, 113));
}

} // namespace
