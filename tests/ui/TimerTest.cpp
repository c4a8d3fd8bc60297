#include "ui/TTimer.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Timer, TicksWhileEnabledAndStopsWhenDisabled)
{
    TTimer timer(nullptr);
    timer.SetEnabled(false);
    timer.SetInterval(5);
    int ticks = 0;
    timer.OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        if (++ticks == 3)
            timer.SetEnabled(false);
    };
    timer.SetEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks == 3; }));
    QTest::qWait(30);
    EXPECT_EQ(ticks, 3);
}

// Qt fires due timers in the order of their deadlines, so the order of the
// events below does not depend on how fast the test runs: a restart at 30 ms
// would move the 50 ms tick behind the 70 ms mark.
TEST(Timer, UnchangedWritesDoNotRestartTheCount)
{
    std::vector<std::string> order;
    TTimer timer(nullptr);
    timer.SetInterval(50);
    timer.OnTimer = [&](TObject*) {
        order.push_back("tick");
        timer.SetEnabled(false);
    };
    QTimer::singleShot(30, Qt::PreciseTimer, [&] {
        timer.SetEnabled(true);
        timer.SetInterval(50);
    });
    QTimer::singleShot(70, Qt::PreciseTimer, [&] { order.push_back("70 ms"); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"tick", "70 ms"}));
}

TEST(Timer, ChangedIntervalRestartsTheCount)
{
    std::vector<std::string> order;
    TTimer timer(nullptr);
    timer.SetInterval(50);
    timer.OnTimer = [&](TObject*) {
        order.push_back("tick");
        timer.SetEnabled(false);
    };
    QTimer::singleShot(30, Qt::PreciseTimer, [&] { timer.SetInterval(51); });
    QTimer::singleShot(70, Qt::PreciseTimer, [&] { order.push_back("70 ms"); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"70 ms", "tick"}));
}

} // namespace
