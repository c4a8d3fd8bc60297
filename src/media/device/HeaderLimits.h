#pragma once

// What a device accepts from a file's headers and time stamps before it sizes
// buffers, divides or adds: a file can say anything, and a damaged or hostile
// one must end in a clear error or a value in range, never in a division by
// zero, gigabytes or an overflow.

#include "rtl/SaturatingMath.h"

#include <chrono>
#include <cstdint>
#include <limits>

namespace tarnview::media {

constexpr int kMinSampleRate = 1'000;
constexpr int kMaxSampleRate = 768'000;
constexpr int kMaxChannels = 64;
constexpr int kMaxPictureSide = 16'384;

constexpr bool sampleRateFits(int rate)
{
    return rate >= kMinSampleRate && rate <= kMaxSampleRate;
}

constexpr bool channelsFit(int channels)
{
    return channels >= 1 && channels <= kMaxChannels;
}

constexpr bool pictureFits(int width, int height)
{
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

// The longest media a device plays, and so the largest length and position it
// reports: what the media control counts in int milliseconds (24.8 days).
constexpr std::chrono::milliseconds kMaxMediaLength{std::numeric_limits<int32_t>::max()};
// Media times and durations saturate at this many microseconds either way,
// so that adding a few of them never overflows.
constexpr int64_t kMaxMediaMicroseconds =
    std::chrono::duration_cast<std::chrono::microseconds>(kMaxMediaLength).count();

// |microseconds| of media time, saturated to the range a device works in.
constexpr std::chrono::microseconds boundedMediaTime(int64_t microseconds)
{
    return std::chrono::microseconds{microseconds < -kMaxMediaMicroseconds  ? -kMaxMediaMicroseconds
                                     : microseconds > kMaxMediaMicroseconds ? kMaxMediaMicroseconds
                                                                            : microseconds};
}

// Whether a length a file states can be believed; a larger one is damage,
// and the device learns the length from what it reads instead.
constexpr bool lengthFits(int64_t microseconds)
{
    return microseconds > 0 && microseconds <= kMaxMediaMicroseconds;
}

// A device's time narrowed to the control's int milliseconds.
constexpr int controlMilliseconds(std::chrono::milliseconds time)
{
    constexpr auto kLimit = std::numeric_limits<int>::max();
    return time.count() > kLimit    ? kLimit
           : time.count() < -kLimit ? -kLimit
                                    : static_cast<int>(time.count());
}

} // namespace tarnview::media
