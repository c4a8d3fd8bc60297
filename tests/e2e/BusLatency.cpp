// Asks the player for its position on the session bus again and again, for
// the seconds named on its command line, and prints how long the slowest
// answer took: "calls N failed F slowest_ms M"; each answer slower than
// 100 ms goes to standard error with its time. The player answers on its GUI
// thread, so a slow answer is a GUI thread that was busy.
#include <QDBusConnection>
#include <QDBusMessage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

std::chrono::milliseconds::rep milliseconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
}

} // namespace

int main(int argc, char** argv)
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    if (argc != 2) {
        std::fputs("usage: bus_latency SECONDS\n", stderr);
        return 2;
    }
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(std::atof(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage position = QDBusMessage::createMethodCall(
        QStringLiteral("org.mpris.MediaPlayer2.tarnview"),
        QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    position << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("Position");
    int calls = 0;
    int failed = 0;
    Clock::duration slowest{};
    while (Clock::now() < end) {
        const auto asked = Clock::now();
        const QDBusMessage answer = bus.call(position, QDBus::Block, 10'000);
        const auto took = Clock::now() - asked;
        slowest = std::max(slowest, took);
        if (took > 100ms)
            std::fprintf(stderr, "bus_latency: %lld ms for the call at +%.2f s\n",
                         static_cast<long long>(milliseconds(took)),
                         std::chrono::duration<double>(asked - start).count());
        ++calls;
        if (answer.type() != QDBusMessage::ReplyMessage)
            ++failed;
        std::this_thread::sleep_for(20ms);
    }
    std::printf("calls %d failed %d slowest_ms %lld\n", calls, failed,
                static_cast<long long>(milliseconds(slowest)));
    return 0;
}
