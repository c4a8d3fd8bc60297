#include <QCoreApplication>
#include <QDBusConnection>

#include <gtest/gtest.h>

#include <cstdio>

// The desktop-integration tests talk over a real session bus: a private one,
// started by dbus-run-session around this program.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::fprintf(stderr, "no session bus: run under dbus-run-session\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
