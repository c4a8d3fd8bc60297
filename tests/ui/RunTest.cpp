#include "MessageBoxWatcher.h"
#include "rtl/Exception.h"
#include "ui/TApplication.h"
#include "ui/TForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs in a process of its own: closing the main form ends the application.
struct MainForm : TForm {
    static inline MainForm* reference = nullptr;
    explicit MainForm(TObject* owner) : TForm(owner) { SetClientWidth(296); }
};

TEST(ApplicationRun, ShowsTheMainFormAndReturnsWhenItCloses)
{
    std::vector<std::string> log;
    Application->CreateForm(MainForm::reference);
    MainForm* form = MainForm::reference;
    form->OnShow = [&](TObject*) { log.push_back("show"); };
    form->OnResize = [&](TObject*) { log.push_back("resize"); };
    form->OnClose = [&](TObject*, TCloseAction& action) {
        log.push_back("close");
        EXPECT_EQ(action, caHide);
    };
    QTimer::singleShot(10, [&] {
        EXPECT_TRUE(form->Widget()->isVisible());
        log.push_back("running");
        form->Close();
    });
    Application->Run();
    EXPECT_EQ(log, (std::vector<std::string>{"show", "resize", "running", "close"}));
    EXPECT_TRUE(Application->Terminated());
}

// Closing must end the program even when storing the settings fails: the
// error is shown, then the run ends.
TEST(ApplicationRun, AFailingCloseHandlerIsShownAndTheRunStillEnds)
{
    MessageBoxWatcher watcher;
    Application->CreateForm(MainForm::reference);
    MainForm* form = MainForm::reference;
    form->OnClose = [](TObject*, TCloseAction&) {
        throw Exception("Failed to set data for 'Open Dir'");
    };
    QTimer::singleShot(10, [&] { form->Widget()->close(); });
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    ASSERT_EQ(watcher.seen().size(), 1u);
    EXPECT_EQ(watcher.seen()[0].text, "Failed to set data for 'Open Dir'");
}

// Shows itself in its constructor and waits there, as the player's window
// does for a web server, until the application ends.
struct WaitingMainForm : TForm {
    static inline WaitingMainForm* reference = nullptr;
    static inline int closes = 0;

    explicit WaitingMainForm(TObject* owner) : TForm(owner)
    {
        OnClose = [](TObject*, TCloseAction&) { ++closes; };
        Show();
        QTimer::singleShot(0, [this] { Widget()->close(); });
        QElapsedTimer waited;
        waited.start();
        while (!Application->Terminated() && waited.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

// The start-up waits in the first form's constructor: closing that form ends
// the run, without OnClose, which would store what OnCreate has not read.
TEST(ApplicationRun, ClosingTheFirstFormWhileItsConstructorWaitsEndsTheRun)
{
    Application->CreateForm(WaitingMainForm::reference);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(WaitingMainForm::closes, 0);
    Application->Run(); // returns at once
}

} // namespace
