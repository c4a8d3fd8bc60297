#include <QCoreApplication>

#include <gtest/gtest.h>

// An event loop on the test's thread, which stands for the GUI thread; no
// window is needed.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
