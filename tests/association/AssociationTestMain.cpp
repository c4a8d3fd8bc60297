#include "support/PrivateHome.h"
#include "ui/TApplication.h"

#include <QByteArray>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each test has its own home as well; this one keeps what Qt writes.
    const PrivateHome home("tarnview-association-tests");
    TApplication application(argc, argv);
    application.Initialize();
    application.SetTitle("Tarnview");
    return RUN_ALL_TESTS();
}
