#include "TempConfigHome.h"

#include "registry/HiveText.h"
#include "registry/TRegistry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kKills = 60;
constexpr int kLongestLifeMicroseconds = 20000;

// Values are long so that a kill often lands while one is being written.
std::string valueNumbered(std::int64_t number)
{
    return std::to_string(number) + ":" + std::string(6000, static_cast<char>('a' + number % 26));
}

// The child: writes values numbered from first on, telling the parent through
// the pipe when it is ready (0), before each write starts (+number) and after it
// returned (-number).
[[noreturn]] void writeUntilKilled(int report, std::int64_t first)
{
    TRegistry registry;
    registry.OpenKey("Software", true);
    registry.OpenKey("Tarnview", true);
    registry.OpenKey("Startup", true);
    const std::int64_t ready = 0;
    if (::write(report, &ready, sizeof ready) != sizeof ready)
        ::_exit(1);
    for (std::int64_t number = first; number < first + 100000; ++number) {
        if (::write(report, &number, sizeof number) != sizeof number)
            break;
        registry.WriteString("Open Dir", valueNumbered(number));
        const std::int64_t done = -number;
        if (::write(report, &done, sizeof done) != sizeof done)
            break;
    }
    ::_exit(0);
}

struct Progress {
    std::int64_t lastStarted = 0;
    std::int64_t lastFinished = 0;
};

Progress readProgress(int report)
{
    Progress progress;
    std::int64_t record = 0;
    while (::read(report, &record, sizeof record) == sizeof record) {
        if (record > 0)
            progress.lastStarted = record;
        else if (record < 0)
            progress.lastFinished = -record;
    }
    return progress;
}

// The number of the value the hive holds (0: no hive or no value), or -1 when
// the hive does not parse or holds something that was never written.
std::int64_t numberInHive(const TempConfigHome& home)
{
    if (!std::filesystem::exists(home.hivePath("current-user.hive")))
        return 0;
    const auto parsed = parseHive(home.readHive("current-user.hive"));
    const auto* root = std::get_if<HiveKey>(&parsed);
    if (!root)
        return -1;
    const HiveKey* key = root->findKey({"Software", "Tarnview", "Startup"});
    const HiveValue* value = key ? key->findValue("Open Dir") : nullptr;
    if (!value)
        return 0;
    const std::int64_t number = std::stoll(value->bytes);
    return value->bytes == valueNumbered(number) ? number : -1;
}

TEST(RegistryCrash, KilledWriterLeavesThePreviousOrTheNewValue)
{
    TempConfigHome home;
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> lifetime(0, kLongestLifeMicroseconds);
    std::int64_t inHive = 0;
    int killedMidWrite = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            writeUntilKilled(report[1], inHive + 1);
        }
        ::close(report[1]);
        // Start the clock once the child is writing: its start-up time varies.
        std::int64_t ready = -1;
        ASSERT_EQ(::read(report[0], &ready, sizeof ready), ssize_t(sizeof ready));
        std::this_thread::sleep_for(std::chrono::microseconds(lifetime(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const Progress progress = readProgress(report[0]);
        ::close(report[0]);

        const std::int64_t previous = progress.lastFinished ? progress.lastFinished : inHive;
        const std::int64_t found = numberInHive(home);
        if (progress.lastStarted != progress.lastFinished)
            ++killedMidWrite;
        ASSERT_TRUE(found == previous || (found == progress.lastStarted && found != 0))
            << "kill " << kill << ": hive holds " << found << ", expected " << previous << " or "
            << progress.lastStarted;
        inHive = found;
    }
    RecordProperty("KilledWhileWriting", killedMidWrite);
    RecordProperty("LastValue", static_cast<int>(inHive));

    // The next change clears what the killed writers left behind.
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Tarnview\\Startup", false));
    registry.WriteString("Open Dir", "/final");
    EXPECT_EQ(home.hiveFolderEntries(),
              (std::vector<std::string>{"current-user.hive", "current-user.hive.lock"}));
}

} // namespace
