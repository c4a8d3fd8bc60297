#include "ui/TApplication.h"

#include <gtest/gtest.h>

// Runs on the X display that tests/with-xvfb.sh starts, so that the video
// surface draws through OpenGL and the screen's pixels can be read back.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
