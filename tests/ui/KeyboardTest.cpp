/*
 * Sends synthetic keys to a shown form and checks which object hears them, in what order the
 * events come and which codes they carry. The KeyForm fixture joins handlers of the form and of a
 * track bar to one log, then takes the focus away, so a test decides for itself whether the bar
 * has it. Focus at show time, the cancel button and check box clicks are tested on forms of their
 * own.
 */
#include "ui/TButton.h"
#include "ui/TCheckBox.h"
#include "ui/TForm.h"
#include "ui/TTrackBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The handlers capture this, so a KeyForm must stay where it was built and not be copied or moved.
// The form is declared before the bar because the bar's initializer takes its address.
struct KeyForm {
    TForm form;
    TTrackBar* bar = new TTrackBar(&form);
    std::vector<std::string> log;

    KeyForm()
    {
        form.SetClientWidth(200);
        form.SetClientHeight(60);
        bar->SetBounds(0, 0, 150, 30);
        form.OnKeyPress = [this](TObject*, char& key) {
            log.push_back(std::string("press ") + key);
        };
        form.OnKeyDown = [this](TObject*, unsigned short& key, TShiftState shift) {
            log.push_back("down " + std::to_string(key) +
                          (shift.Contains(ssShift) ? " shift" : "") +
                          (shift.Contains(ssCtrl) ? " ctrl" : ""));
        };
        bar->OnKeyPress = [this](TObject*, char& key) { log.push_back(std::string("bar ") + key); };
        form.Show();
        QApplication::processEvents();
        // Comes after processEvents(), since focus handed out while the window appears would
        // otherwise undo it.
        bar->Widget()->clearFocus(); // as before any control took the focus
    }
};

TEST(Keyboard, FormGetsKeysOnlyWhileNoControlHasTheFocus)
{
    KeyForm k;
    QTest::keyClick(k.form.Widget(), Qt::Key_Space);
    QTest::keyClick(k.form.Widget(), Qt::Key_Space, Qt::ShiftModifier);
    // In the expected log "press" is followed by two blanks, one from the prefix and one that is
    // the typed character. A modifier gives a down entry but no press, so this click adds "down 17
    // ctrl", "down 32 ctrl" and "press".
    QTest::keyClick(k.form.Widget(), Qt::Key_Space, Qt::ControlModifier);
    // The modifier keys come down first, with their own codes.
    EXPECT_EQ(k.log,
              (std::vector<std::string>{"down 32", "press  ", "down 16 shift", "down 32 shift",
                                        "press  ", "down 17 ctrl", "down 32 ctrl", "press  "}));

    k.log.clear();
    k.bar->SetFocus();
    EXPECT_EQ(k.form.Widget()->focusWidget(), k.bar->Widget());
    // The exact comparison below also shows that the form's own handlers stay silent once the bar
    // has the focus.
    QTest::keyClick(k.bar->Widget(), Qt::Key_Space);
    EXPECT_EQ(k.log, (std::vector<std::string>{"bar  "}));
}

TEST(Keyboard, SetFocusInOnShowTakesEffectWhenTheWindowAppears)
{
    TForm form;
    auto* first = new TCheckBox(&form); // would get the focus by tab order
    first->SetBounds(0, 0, 50, 17);
    auto* bar = new TTrackBar(&form);
    bar->SetBounds(0, 20, 150, 30);
    form.OnShow = [&](TObject*) { bar->SetFocus(); };
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    QApplication::processEvents();
    EXPECT_EQ(form.Widget()->focusWidget(), bar->Widget());
    EXPECT_TRUE(bar->Focused());
}

TEST(Keyboard, VirtualKeyCodes)
{
    struct Case {
        Qt::Key key;
        unsigned short code;
    };
    const Case cases[] = {{Qt::Key_A, 65},      {Qt::Key_5, 53},     {Qt::Key_Return, 13},
                          {Qt::Key_Escape, 27}, {Qt::Key_Left, 37},  {Qt::Key_Down, 40},
                          {Qt::Key_F1, 112},    {Qt::Key_Delete, 46}};
    KeyForm k;
    std::vector<unsigned short> codes;
    // Replaces the fixture's handler, so these keys go to codes and not to the log.
    k.form.OnKeyDown = [&](TObject*, unsigned short& key, TShiftState) { codes.push_back(key); };
    for (const Case& c : cases) {
        codes.clear();
        QTest::keyPress(k.form.Widget(), c.key);
        // Comparing whole vectors also catches a key that is reported twice or not at all.
        EXPECT_EQ(codes, std::vector<unsigned short>{c.code}) << c.key;
    }
}

TEST(Keyboard, EscapePressesTheCancelButton)
{
    TForm form;
    auto* accept = new TButton(&form);
    auto* cancel = new TButton(&form);
    cancel->SetCancel(true);
    std::vector<std::string> clicks;
    accept->OnClick = [&](TObject*) { clicks.push_back("accept"); };
    cancel->OnClick = [&](TObject*) { clicks.push_back("cancel"); };
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    accept->SetFocus();
    // The key goes to the focused accept button, yet the click must arrive at cancel.
    QTest::keyClick(accept->Widget(), Qt::Key_Escape);
    EXPECT_EQ(clicks, std::vector<std::string>{"cancel"});
}

TEST(CheckBox, ProgramWritesAndUserClicks)
{
    TForm form;
    auto* box = new TCheckBox(&form);
    box->SetBounds(15, 10, 97, 17);
    box->SetCaption("AVI");
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    // Written after OnClick is set, so the count of 0 proves that a write from code runs no
    // handler. The mouse click below then turns the box from true to false and counts 1.
    box->SetChecked(true);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 0);
    form.Show();
    QTest::mouseClick(box->Widget(), Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(static_cast<QCheckBox*>(box->Widget())->text(), "AVI");
}

} // namespace
