/*
 * Builds menus from captions and looks at the Qt actions and menus behind them. The tests check
 * which entries become submenus or separators, that triggering an action reaches OnClick, which
 * context menu a right click opens, and how a main menu changes the form's height. The MenuForm
 * fixture shows its form before a test starts, and item() makes each of its entries.
 */
#include "ui/TForm.h"
#include "ui/TMainMenu.h"
#include "ui/TMenuItem.h"
#include "ui/TPanel.h"
#include "ui/TPopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Separates the two relations of an entry: owner is passed to its constructor, while parent is the
// entry it is listed under.
TMenuItem* item(TComponent* owner, TMenuItem* parent, const std::string& caption)
{
    auto* result = new TMenuItem(owner);
    result->SetCaption(caption);
    parent->Add(result);
    return result;
}

// A form with the player's kind of menus: a main menu with a submenu, and a
// context menu on the form that its panels share.
struct MenuForm {
    // Members are initialised in the order they are declared, so each parent must stand above its
    // children. The same order fixes the indexes used by the tests: in the context menu Speed is
    // 0, Pause 1, the separator 2 and the empty entry 3. Normal sits under Speed and is not
    // counted there.
    TForm form;
    TMainMenu* mainMenu = new TMainMenu(&form);
    TMenuItem* file = item(&form, mainMenu->Items(), "&File");
    TMenuItem* open = item(&form, file, "&Open");
    TPopupMenu* popup = new TPopupMenu(&form);
    TMenuItem* speed = item(&form, popup->Items(), "&Speed");
    TMenuItem* normal = item(&form, speed, "&Normal");
    TMenuItem* pause = item(&form, popup->Items(), "&Pause");
    // A caption of "-" makes a separator, while the empty caption below stays an ordinary entry.
    TMenuItem* separator = item(&form, popup->Items(), "-");
    TMenuItem* timeslice = item(&form, popup->Items(), "");
    TPanel* outer = new TPanel(&form);
    TPanel* inner = new TPanel(outer);

    MenuForm()
    {
        form.SetMenu(mainMenu);
        form.SetPopupMenu(popup);
        outer->SetAlign(alClient);
        inner->SetAlign(alClient);
        form.SetClientWidth(200);
        form.SetClientHeight(100);
        form.Show();
        QApplication::processEvents();
    }
    // A test may leave the context menu open. The destructor body runs before the members are
    // destroyed, so the menu is hidden while the form still exists.
    ~MenuForm() { popup->Menu()->hide(); }
};

void rightClick(TControl* control)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            control->Widget()->mapToGlobal(QPoint(5, 5)));
    // sendEvent() delivers at once, so the event can live on the stack and callers can check the
    // result right after the call.
    QApplication::sendEvent(control->Widget(), &event);
}

TEST(Menu, EntriesAsTheLayoutGivesThem)
{
    MenuForm m;
    const QList<QAction*> bar = m.mainMenu->MenuBar()->actions();
    ASSERT_EQ(bar.size(), 1);
    EXPECT_EQ(bar[0]->text(), "&File");
    ASSERT_NE(bar[0]->menu(), nullptr);
    EXPECT_EQ(bar[0]->menu()->actions().at(0)->text(), "&Open");

    const QList<QAction*> entries = m.popup->Menu()->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_NE(entries[0]->menu(), nullptr); // Speed opens a submenu
    EXPECT_TRUE(entries[2]->isSeparator());
    EXPECT_FALSE(entries[3]->isSeparator());
    EXPECT_EQ(m.timeslice->Caption(), "");
    // An empty entry is as high as a named one.
    m.popup->Popup(0, 0);
    EXPECT_EQ(m.popup->Menu()->actionGeometry(entries[3]).height(),
              m.popup->Menu()->actionGeometry(entries[1]).height());
}

TEST(Menu, ChoosingRunsOnClickAndLeavesCheckedToIt)
{
    MenuForm m;
    int clicks = 0;
    m.pause->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, m.pause);
        ++clicks;
        // The handler is the one that flips the mark. If the trigger flipped it too, the two
        // changes could cancel out and the checks for true, then false, would fail.
        m.pause->SetChecked(!m.pause->Checked());
    };
    m.pause->Action()->trigger();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(m.pause->Checked());
    EXPECT_TRUE(m.pause->Action()->isChecked());
    m.pause->Action()->trigger();
    EXPECT_FALSE(m.pause->Checked());
    EXPECT_FALSE(m.pause->Action()->isChecked());
    m.timeslice->Action()->trigger(); // no handler: only closes the menu
}

TEST(Menu, RightClickOpensTheNearestContextMenuAfterOnPopup)
{
    struct Case {
        const char* name;
        bool ownMenuOnOuter;
    };
    for (const Case c : {Case{"from the form", false}, Case{"from the parent panel", true}}) {
        // A fresh form for each case keeps the panel's own menu out of the other one. Without it
        // the search from inner passes outer and ends at the form's menu; with it the search stops
        // at outer.
        MenuForm m;
        TPopupMenu* expected = m.popup;
        if (c.ownMenuOnOuter) {
            expected = new TPopupMenu(&m.form);
            item(&m.form, expected->Items(), "&Close");
            m.outer->SetPopupMenu(expected);
        }
        // Starts as true so that the check below fails if OnPopup never runs.
        bool shownDuringOnPopup = true;
        int popups = 0;
        expected->OnPopup = [&](TObject*) {
            ++popups;
            shownDuringOnPopup = expected->Menu()->isVisible();
        };
        rightClick(m.inner);
        EXPECT_EQ(popups, 1) << c.name;
        EXPECT_FALSE(shownDuringOnPopup) << c.name;
        EXPECT_TRUE(expected->Menu()->isVisible()) << c.name;
        // Needed for the second case, where the fixture's destructor hides a different menu.
        expected->Menu()->hide();
    }
}

TEST(Menu, MainMenuCountsInTheOuterHeight)
{
    TForm form;
    form.SetClientHeight(100);
    const int withoutMenu = form.Height();
    form.SetMenu(new TMainMenu(&form));
    EXPECT_EQ(form.ClientHeight(), 100);
    // The client height stays at 100, so the 20 for the menu bar are added outside it.
    EXPECT_EQ(form.Height(), withoutMenu + 20);
}

} // namespace
