#pragma once

// What the engine accepts from a file's headers before it sizes buffers or
// divides by them: a header can say anything, and a damaged or hostile one
// must end in a clear error, never in a division by zero or gigabytes.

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

} // namespace tarnview::media
