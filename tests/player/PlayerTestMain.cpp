#include "support/PrivateHome.h"
#include "ui/TApplication.h"

#include <QByteArray>

#include <gtest/gtest.h>

// The player's windows on real widgets under Qt's offscreen platform, with a
// home of their own: the registry, the desktop files that closing the
// association dialog writes, and whatever Qt keeps.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const PrivateHome home("tarnview-player-tests");
    TApplication application(argc, argv);
    application.Initialize();
    return RUN_ALL_TESTS();
}
