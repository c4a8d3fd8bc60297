#include "support/PrivateHome.h"
#include "ui/TApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The media control's tests run on Qt's offscreen platform, which has no
// OpenGL: the video surface takes its software path. Nothing they do reaches
// the user's folders.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const PrivateHome home("tarnview-media-tests");
    TApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
