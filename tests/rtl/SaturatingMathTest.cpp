/*
 * Checks that 64-bit sums and differences past either limit stay at that limit.
 */
#include "rtl/SaturatingMath.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using tarnview::rtl::saturatingAdd;
using tarnview::rtl::saturatingSubtract;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(SaturatingMath, StopsAtTheLimitsInsteadOfWrapping)
{
    // For {1, kMin} the true difference is kMax + 2, so kMax is expected; the sum, kMin + 1, fits
    // and stays exact. {-2, kMax} passes the lower limit by one and gives kMin.
    const struct {
        int64_t a, b, sum, difference;
    } cases[] = {
        {2, 3, 5, -1},
        {kMax, 1, kMax, kMax - 1},
        {kMax, kMax, kMax, 0},
        {kMin, -1, kMin, kMin + 1},
        {kMin, kMin, kMin, 0},
        {1, kMin, kMin + 1, kMax},
        {-2, kMax, kMax - 2, kMin},
        {0, kMin, kMin, kMax},
        {kMax, kMin, -1, kMax},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(saturatingSubtract(c.a, c.b), c.difference) << c.a << " - " << c.b;
    }
}

} // namespace
