/*
 * Checks that two processes writing to one registry at the same time lose nothing. The test forks
 * two runners that wait on a pipe, releases both with a single write and collects their exit
 * codes. Then it reads the registry itself: the values must hold the last round's number, and the
 * keys that the runners added must open.
 */
#include "TempConfigHome.h"

#include "registry/TRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRounds = 20;
constexpr int kValuesPerPlayer = 4;

std::string valueName(char player, int index)
{
    return std::string(1, player) + "-" + std::to_string(index);
}

// One player: every round rewrites all its values and adds a key of its own,
// opening the keys one level at a time as the player code does.
std::string playRounds(char player, int startSignal)
{
    // Blocks until the parent writes. Each runner takes one byte, so two are needed; a pipe closed
    // without data returns 0 and ends the run.
    char go = 0;
    if (::read(startSignal, &go, 1) != 1)
        return "no start signal";
    for (int round = 0; round < kRounds; ++round) {
        for (int index = 0; index < kValuesPerPlayer; ++index) {
            // A new TRegistry for each value makes the runner open the keys again 20 * 4 = 80
            // times, amid the other's writes.
            TRegistry registry;
            registry.OpenKey("Software", true);
            registry.OpenKey("Tarnview", true);
            if (!registry.OpenKey("Startup", true))
                return "OpenKey failed";
            registry.WriteString(valueName(player, index), std::to_string(round));
        }
        TRegistry registry;
        if (!registry.OpenKey("Software\\Tarnview\\Players\\" + valueName(player, round), true))
            return "OpenKey failed to create";
    }
    return "";
}

TEST(RegistryConcurrency, TwoPlayersWritingAtOnceLoseNothing)
{
    // Made before the fork, so that both runners work in the same home.
    TempConfigHome home;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    const char players[2] = {'A', 'B'};
    pid_t runners[2];
    for (int i = 0; i < 2; ++i) {
        runners[i] = ::fork();
        ASSERT_GE(runners[i], 0);
        // The child reports through its exit code, as a gtest failure recorded here would not
        // reach the parent. It leaves with _exit, so home's destructor does not run in it.
        if (runners[i] == 0) {
            ::close(start[1]);
            std::string failure;
            try {
                failure = playRounds(players[i], start[0]);
            } catch (const std::exception& error) {
                failure = error.what();
            }
            if (!failure.empty())
                std::fprintf(stderr, "player %c: %s\n", players[i], failure.c_str());
            ::_exit(failure.empty() ? 0 : 1);
        }
    }
    ::close(start[0]);
    ASSERT_EQ(::write(start[1], "gg", 2), 2); // both start together
    ::close(start[1]);
    for (int i = 0; i < 2; ++i) {
        int status = 0;
        ::waitpid(runners[i], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "player " << players[i];
    }

    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Tarnview\\Startup", false));
    for (const char player : players) {
        for (int index = 0; index < kValuesPerPlayer; ++index)
            EXPECT_EQ(registry.ReadString(valueName(player, index)), std::to_string(kRounds - 1))
                << valueName(player, index);
    }
    registry.CloseKey();
    for (const char player : players) {
        for (int round = 0; round < kRounds; ++round) {
            EXPECT_TRUE(
                registry.OpenKey("Software\\Tarnview\\Players\\" + valueName(player, round), false))
                << valueName(player, round);
            registry.CloseKey();
        }
    }
}

} // namespace
