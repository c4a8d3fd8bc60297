#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace tarnview::media::test {

// The pitch of a tone in |samples| at |rate|, in Hz, from its first and last
// rise through zero, each placed between its two samples: exact to a
// fraction of a hertz over half a second, where counting rises is not. 0
// for fewer than two rises.
inline double tonePitch(const std::vector<float>& samples, int rate)
{
    std::optional<double> first;
    double last = 0;
    int rises = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] >= 0.0f || samples[i] < 0.0f)
            continue;
        const double at =
            static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
        if (!first)
            first = at;
        last = at;
        ++rises;
    }
    if (rises < 2)
        return 0;
    return (rises - 1) * rate / (last - *first);
}

} // namespace tarnview::media::test
