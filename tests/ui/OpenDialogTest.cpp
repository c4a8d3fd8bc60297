/*
 * Checks how a filter string is split and what Execute() returns and leaves in FileName() after a
 * dialog is accepted or cancelled. Execute() blocks while the dialog is open, so answerDialog()
 * must be called before it: the queued answer then runs inside the dialog's event loop.
 */
#include "ui/TOpenDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Descriptions and pattern lists alternate between bars, so the six pieces here make three
// entries. Patterns are split at semicolons, and the blank after each semicolon is dropped.
const char* const kPlayerFilter =
    "Movies|*.avi; *.mpeg; *.mpg; *.mov|Sounds|*.wav; *.mp3; *.mid; *.midi|All files|*.*";

TEST(OpenDialog, FilterTextGivesThreeEntries)
{
    const std::vector<TOpenDialog::FilterEntry> entries = TOpenDialog::FilterEntries(kPlayerFilter);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].description, "Movies");
    EXPECT_EQ(entries[0].patterns, (std::vector<std::string>{"*.avi", "*.mpeg", "*.mpg", "*.mov"}));
    EXPECT_EQ(entries[1].description, "Sounds");
    EXPECT_EQ(entries[1].patterns, (std::vector<std::string>{"*.wav", "*.mp3", "*.mid", "*.midi"}));
    EXPECT_EQ(entries[2].description, "All files");
    EXPECT_EQ(entries[2].patterns, std::vector<std::string>{"*.*"});
    EXPECT_TRUE(TOpenDialog::FilterEntries("").empty());
}

// Answers the next file dialog as a user would: looks at it, types a name
// and presses Open, or cancels it.
void answerDialog(const std::function<void(QFileDialog&)>& answer)
{
    // Captures answer by value because answerDialog() has returned by the time the shot fires.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

TEST(OpenDialog, TypedNameThatNamesNoFileIsLetThrough)
{
    QTemporaryDir folder;
    TOpenDialog dialog(nullptr);
    dialog.SetFilter(kPlayerFilter);
    dialog.SetInitialDir(folder.path().toStdString());
    QStringList shownFilters;
    QString shownFolder;
    answerDialog([&](QFileDialog& d) {
        shownFilters = d.nameFilters();
        shownFolder = d.directory().absolutePath();
        // Finds the name field by its object name inside Qt's own dialog, which a native dialog
        // would not offer.
        d.findChild<QLineEdit*>("fileNameEdit")->setText("missing.avi");
        // accept() is protected in QFileDialog, so it is invoked by name.
        QMetaObject::invokeMethod(&d, "accept");
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), (folder.path() + "/missing.avi").toStdString());
    EXPECT_EQ(shownFolder, QDir(folder.path()).absolutePath());
    ASSERT_EQ(shownFilters.size(), 3);
    EXPECT_TRUE(shownFilters[0].startsWith("Movies ("));
    EXPECT_TRUE(shownFilters[2].startsWith("All files ("));
}

TEST(OpenDialog, CancelledDialogLeavesTheFileName)
{
    TOpenDialog dialog(nullptr);
    // Set beforehand so that a cancel that cleared or replaced the name would show.
    dialog.SetFileName("/earlier/clip.avi");
    answerDialog([](QFileDialog& d) { d.reject(); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), "/earlier/clip.avi");
}

} // namespace
