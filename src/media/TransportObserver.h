#pragma once

#include "media/MediaPlayerTypes.h"

namespace tarnview::media {

// Hears what a Transport does. The media control posts the notices to the GUI
// thread, so a notice never runs inside the command that caused it.
class TransportObserver {
public:
    virtual ~TransportObserver() = default;
    // A command that asked for a completion notice has ended this way.
    virtual void postNotice(TMPNotifyValues value) = 0;
    // The mode may have changed (the control bar's enabled buttons follow it).
    virtual void modeChanged() = 0;
};

} // namespace tarnview::media
