#include "media/engine/ScrubPictures.h"

namespace tarnview::media {

namespace {

using namespace std::chrono_literals;

// At most this long without a new picture while scrubbing: with a frame's
// decoding at 4K on top, still four pictures a second.
constexpr auto kScrubPictureInterval = 200ms;

} // namespace

void ScrubPictures::passed(const Positioner::FramePtr& frame, bool keyframe)
{
    if (!m_scrubbing && !(keyframe && m_keyframeFirst))
        return;
    const auto now = SteadyClock::now();
    if (!keyframe && now - m_lastShown < kScrubPictureInterval)
        return;
    m_shown.showPassing(frame);
    m_lastShown = now;
}

void ScrubPictures::cutShort()
{
    m_scrubbing = true;
    m_lastShown = SteadyClock::now();
}

void ScrubPictures::reached()
{
    m_scrubbing = false;
}

} // namespace tarnview::media
