#pragma once

#include "media/DeviceFactory.h"
#include "media/GuiCallQueue.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace tarnview::media {

// Opens a device on a thread of its own, for an open that may wait long on
// the network while the GUI thread's event loop runs on. The thread owns
// what it uses (a copy of the factory, the path, the device's listener): an
// open given up finishes alone, however long the network holds it (a name
// lookup cannot be broken off), closes what it opened and reports to nobody.
class OpenWorker {
public:
    // Starts opening |path| through a copy of |factory|. |finished| runs on
    // the GUI thread, from its event loop, once the outcome is in; never
    // after this is gone.
    OpenWorker(const DeviceFactory& factory, std::filesystem::path path,
               std::function<void()> finished);
    // Gives up an open still under way (its OpenBreak is set) or an outcome
    // not taken; after take(), keeps the device's listener alive, so it goes
    // after the device.
    ~OpenWorker();
    OpenWorker(const OpenWorker&) = delete;
    OpenWorker& operator=(const OpenWorker&) = delete;

    bool finished() const;
    // Once finished: the outcome. The device reports to |listener| from now
    // on, what it reported before first, in order.
    Result<std::unique_ptr<MediaDevice>> take(DeviceListener& listener);

private:
    struct Shared;

    std::shared_ptr<Shared> m_shared;
    std::function<void()> m_finished;
    GuiCallQueue m_wake; // last: the wake-up never runs once this is going
};

} // namespace tarnview::media
