#include "ui/TApplication.h"

#include <QByteArray>

#include <gtest/gtest.h>

// The ui tests run on real widgets under Qt's offscreen platform, with one
// application for the whole run, as the player has.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) // xcb under Xvfb works as well
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    application.Initialize();
    application.SetTitle("Tarnview");
    return RUN_ALL_TESTS();
}
