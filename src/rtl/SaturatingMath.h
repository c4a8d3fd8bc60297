#pragma once

// Integer sums of values that come from outside (file headers, time stamps,
// requests from other programs): at the limit they stop there instead of
// wrapping around.

#include <cstdint>
#include <limits>

namespace tarnview::rtl {

constexpr int64_t saturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

constexpr int64_t saturatingSubtract(int64_t a, int64_t b)
{
    int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

} // namespace tarnview::rtl
