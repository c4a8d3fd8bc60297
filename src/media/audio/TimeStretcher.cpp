#include "media/audio/TimeStretcher.h"

#include <rubberband/rubberband-c.h>

#include <algorithm>

namespace tarnview::media {

namespace {

// The library is given no more than this at a time (it sizes its buffers by it).
constexpr std::size_t kBlockFrames = 1024;

} // namespace

void TimeStretcher::StateDelete::operator()(RubberBandState_* state) const
{
    rubberband_delete(state);
}

TimeStretcher::TimeStretcher(int channels, int sampleRate, double speed, Engine engine)
    : m_channels(channels), m_speed(speed), m_split(static_cast<std::size_t>(channels))
{
    // Channels together keep a stereo image where they would drift apart.
    RubberBandOptions options = RubberBandOptionProcessRealTime | RubberBandOptionChannelsTogether |
                                RubberBandOptionThreadingNever;
    if (engine == Engine::Finer)
        options |= RubberBandOptionEngineFiner;
    m_state.reset(rubberband_new(static_cast<unsigned>(sampleRate), static_cast<unsigned>(channels),
                                 options, 1.0 / speed, 1.0));
    rubberband_set_max_process_size(m_state.get(), kBlockFrames);
    reset();
}

TimeStretcher::~TimeStretcher() = default;

void TimeStretcher::reset()
{
    rubberband_reset(m_state.get());
    const std::size_t pad = rubberband_get_preferred_start_pad(m_state.get());
    m_toCut = rubberband_get_start_delay(m_state.get());
    const std::vector<float> silence(std::min(pad, kBlockFrames) * m_channels, 0.0f);
    for (std::size_t padded = 0; padded < pad;) {
        const std::size_t frames = std::min(kBlockFrames, pad - padded);
        feed(silence.data(), frames, false);
        padded += frames;
    }
}

void TimeStretcher::process(const float* samples, std::size_t frames, std::vector<float>& out)
{
    for (std::size_t done = 0; done < frames;) {
        const std::size_t block = std::min(kBlockFrames, frames - done);
        feed(samples + done * m_channels, block, false);
        done += block;
        retrieve(out);
    }
}

void TimeStretcher::finish(std::vector<float>& out)
{
    feed(nullptr, 0, true);
    retrieve(out);
}

void TimeStretcher::feed(const float* samples, std::size_t frames, bool final)
{
    std::vector<const float*> planes(m_split.size());
    for (std::size_t channel = 0; channel < m_split.size(); ++channel) {
        auto& plane = m_split[channel];
        plane.resize(frames);
        for (std::size_t frame = 0; frame < frames; ++frame)
            plane[frame] = samples[frame * m_channels + channel];
        planes[channel] = plane.data();
    }
    rubberband_process(m_state.get(), planes.data(), static_cast<unsigned>(frames), final ? 1 : 0);
}

void TimeStretcher::retrieve(std::vector<float>& out)
{
    for (;;) {
        const int available = rubberband_available(m_state.get());
        if (available <= 0)
            return;
        std::vector<float*> planes(m_split.size());
        for (std::size_t channel = 0; channel < m_split.size(); ++channel) {
            m_split[channel].resize(static_cast<std::size_t>(available));
            planes[channel] = m_split[channel].data();
        }
        const std::size_t got =
            rubberband_retrieve(m_state.get(), planes.data(), static_cast<unsigned>(available));
        const std::size_t cut = std::min(m_toCut, got);
        m_toCut -= cut;
        const std::size_t first = out.size();
        out.resize(first + (got - cut) * m_channels);
        for (std::size_t frame = cut; frame < got; ++frame)
            for (std::size_t channel = 0; channel < m_split.size(); ++channel)
                out[first + (frame - cut) * m_channels + channel] = m_split[channel][frame];
    }
}

} // namespace tarnview::media
