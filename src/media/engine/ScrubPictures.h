#pragma once

#include "media/engine/Positioner.h"
#include "media/engine/ShownFrame.h"

#include <chrono>

namespace tarnview::media {

// The pictures a seek shows on its way while seeks follow one another faster
// than they finish (a seek bar being dragged): each seek cut short shows the
// latest picture it decoded; the seeks after it show the keyframe they start
// from at once, and the latest picture decoded whenever the screen has shown
// nothing new for a while, so that the picture follows the thumb even where
// one seek takes seconds. A seek that reaches its target ends the scrub: a
// seek on its own shows only its own picture, unless |keyframeFirst|: then
// every seek that starts over from a keyframe shows it at once (a preview,
// where something near the place beats nothing while the exact frame
// decodes).
//
// Threads: the command thread's.
class ScrubPictures final : public Positioner::Watcher {
public:
    ScrubPictures(ShownFrame& shown, bool keyframeFirst)
        : m_shown(shown), m_keyframeFirst(keyframeFirst)
    {
    }

    void passed(const Positioner::FramePtr& frame, bool keyframe) override;
    // The seek under way stopped short at the picture it has shown.
    void cutShort();
    // The seek under way showed its target's picture.
    void reached();

private:
    using SteadyClock = std::chrono::steady_clock;

    ShownFrame& m_shown;
    const bool m_keyframeFirst;
    bool m_scrubbing = false;
    SteadyClock::time_point m_lastShown;
};

} // namespace tarnview::media
