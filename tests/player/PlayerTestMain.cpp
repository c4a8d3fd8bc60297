#include "ui/TApplication.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

// The player's windows on real widgets under Qt's offscreen platform, with a
// registry of their own in a temporary configuration folder.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto config = std::filesystem::temp_directory_path() /
                        ("tarnview-player-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    int result = 0;
    {
        TApplication application(argc, argv);
        application.Initialize();
        result = RUN_ALL_TESTS();
    }
    std::filesystem::remove_all(config);
    return result;
}
