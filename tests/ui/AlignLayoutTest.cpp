/*
 * Checks how aligned controls share out their parent's client area, using a copy of the main
 * window's panel tree. Each test builds the tree, changes a size, a visibility or a child, and
 * compares the resulting bounds right after the assignment, so the layout has to run inside the
 * setters. Bounds are relative to the parent, and a raised bevel takes one pixel from each side of
 * a panel's inner area.
 */
#include "ui/TForm.h"
#include "ui/TLabel.h"
#include "ui/TMainMenu.h"
#include "ui/TPanel.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Bounds {
    int left, top, width, height;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

Bounds boundsOf(const TControl& control)
{
    return {control.Left(), control.Top(), control.Width(), control.Height()};
}

// Lets GoogleTest print readable numbers when two bounds differ.
std::ostream& operator<<(std::ostream& out, const Bounds& b)
{
    return out << "(" << b.left << ", " << b.top << ", " << b.width << ", " << b.height << ")";
}

TPanel* panel(TWinControl* parent, TAlign align, Bounds designed, TBevelCut bevel = bvRaised)
{
    auto* result = new TPanel(parent);
    // The designed bounds go in while the panel is still unaligned; once aligned, it would keep
    // only the dimension its alignment leaves to it.
    result->SetBounds(designed.left, designed.top, designed.width, designed.height);
    result->SetAlign(align);
    result->SetBevelOuter(bevel);
    return result;
}

// The main window's panel tree, built in its creation order with the
// designed bounds, as the player builds it.
struct MainWindowPanels {
    // Members are initialised in the order they are declared, so the form and each parent panel
    // must stand above the controls built on them.
    TForm form;
    TMainMenu* menu = new TMainMenu(&form);
    TPanel* screenPanel = panel(&form, alClient, {0, 0, 296, 83});
    TPanel* panel2 = panel(&form, alBottom, {0, 83, 296, 44});
    TPanel* panel1 = panel(panel2, alTop, {1, 1, 294, 20});
    TPanel* panel3 = panel(panel1, alLeft, {1, 1, 40, 18}, bvNone);
    TLabel* label2 = new TLabel(panel3);
    TPanel* panel4 = panel(panel1, alRight, {253, 1, 40, 18}, bvNone);
    TLabel* label1 = new TLabel(panel4);
    TPanel* panel5 = panel(panel1, alClient, {41, 1, 212, 18}, bvNone);
    TPanel* panel6 = panel(panel2, alBottom, {1, 23, 294, 20});

    MainWindowPanels()
    {
        form.SetMenu(menu);
        label2->SetAlign(alClient);
        label1->SetAlign(alClient);
        form.SetClientWidth(296);
        form.SetClientHeight(127);
    }
};

struct LaidOut {
    std::string name;
    Bounds bounds;
};

void expectLayout(const MainWindowPanels& w, const std::vector<LaidOut>& expected)
{
    const std::vector<std::pair<std::string, const TControl*>> controls = {
        {"ScreenPanel", w.screenPanel}, {"Panel2", w.panel2}, {"Panel1", w.panel1},
        {"Panel3", w.panel3},           {"Label2", w.label2}, {"Panel4", w.panel4},
        {"Label1", w.label1},           {"Panel5", w.panel5}, {"Panel6", w.panel6}};
    // The expected entries must follow the order of the list above. Stopping on a different count
    // keeps the loop from reading past the end.
    ASSERT_EQ(controls.size(), expected.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(controls[i].first, expected[i].name);
        EXPECT_EQ(boundsOf(*controls[i].second), expected[i].bounds) << expected[i].name;
    }
}

TEST(AlignLayout, MainWindowAsDesigned)
{
    MainWindowPanels w;
    // Panel1 is 294 wide and its bevel leaves 292 inside: 40 on the left, 40 on the right and 212
    // for Panel5, which starts at 1 + 40 = 41. Panel6 sits at 44 - 1 - 20 = 23.
    expectLayout(w, {{"ScreenPanel", {0, 0, 296, 83}},
                     {"Panel2", {0, 83, 296, 44}},
                     {"Panel1", {1, 1, 294, 20}},
                     {"Panel3", {1, 1, 40, 18}},
                     {"Label2", {0, 0, 40, 18}},
                     {"Panel4", {253, 1, 40, 18}},
                     {"Label1", {0, 0, 40, 18}},
                     {"Panel5", {41, 1, 212, 18}},
                     {"Panel6", {1, 23, 294, 20}}});
    EXPECT_EQ(w.panel5->ClientWidth(), 212);
    // The outer size adds the assumed frame, caption and menu bar.
    EXPECT_EQ(w.form.Width(), 304);
    EXPECT_EQ(w.form.Height(), 181);
}

TEST(AlignLayout, FollowsAClientResize)
{
    MainWindowPanels w;
    w.form.SetClientWidth(640);
    w.form.SetClientHeight(524);
    // The bottom strip keeps its 44, so the screen panel gets 524 - 44 = 480. Panel1 has 636
    // inside: Panel4 starts at 1 + 636 - 40 = 597 and Panel5 gets 636 - 80 = 556.
    expectLayout(w, {{"ScreenPanel", {0, 0, 640, 480}},
                     {"Panel2", {0, 480, 640, 44}},
                     {"Panel1", {1, 1, 638, 20}},
                     {"Panel3", {1, 1, 40, 18}},
                     {"Label2", {0, 0, 40, 18}},
                     {"Panel4", {597, 1, 40, 18}},
                     {"Label1", {0, 0, 40, 18}},
                     {"Panel5", {41, 1, 556, 18}},
                     {"Panel6", {1, 23, 638, 20}}});
    // Narrower than the two time labels: the middle gets nothing, not less.
    w.form.SetClientWidth(60);
    // Panel1 is 58 wide with 56 inside, and 56 - 80 would be -24, so the width stops at 0.
    EXPECT_EQ(boundsOf(*w.panel5), (Bounds{41, 1, 0, 18}));
}

TEST(AlignLayout, AlignedChildKeepsOnlyItsOwnDimension)
{
    MainWindowPanels w;
    w.screenPanel->SetWidth(0);
    w.screenPanel->SetHeight(0);
    EXPECT_EQ(boundsOf(*w.screenPanel), (Bounds{0, 0, 296, 83}));

    // A bottom strip keeps a new height; its width and place follow the form.
    w.panel2->SetBounds(5, 5, 10, 64);
    // Of the request 5, 5, 10, 64 just the height survives: the top becomes 127 - 64 = 63, and
    // Panel6 moves to 64 - 1 - 20 = 43.
    EXPECT_EQ(boundsOf(*w.panel2), (Bounds{0, 63, 296, 64}));
    EXPECT_EQ(boundsOf(*w.screenPanel), (Bounds{0, 0, 296, 63}));
    EXPECT_EQ(boundsOf(*w.panel6), (Bounds{1, 43, 294, 20}));
}

TEST(AlignLayout, HiddenChildTakesNoRoom)
{
    MainWindowPanels w;
    w.panel2->SetVisible(false);
    EXPECT_EQ(boundsOf(*w.screenPanel), (Bounds{0, 0, 296, 127}));
    w.panel2->SetVisible(true);
    EXPECT_EQ(boundsOf(*w.screenPanel), (Bounds{0, 0, 296, 83}));
}

TEST(AlignLayout, UnalignedChildKeepsItsBoundsAndWidgetFollows)
{
    MainWindowPanels w;
    // No alignment is set, so the growth of its parent Panel5 must leave this panel alone.
    auto* free = new TPanel(w.panel5);
    free->SetBounds(0, 0, 177, 17);
    w.form.SetClientWidth(500);
    EXPECT_EQ(boundsOf(*free), (Bounds{0, 0, 177, 17}));
    // The Qt widget has to be moved along with the control; its geometry is relative to the parent
    // widget, so the numbers compare directly.
    const QRect pushed = w.panel4->Widget()->geometry();
    EXPECT_EQ(Bounds(pushed.x(), pushed.y(), pushed.width(), pushed.height()), boundsOf(*w.panel4));
}

} // namespace
