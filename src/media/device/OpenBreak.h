#pragma once

// Lets whoever waits for a device's open give it up. Header only and free of
// Qt, like the rest of the device contract.

#include <atomic>
#include <memory>

namespace tarnview::media {

// A handle on one open's "give up" flag: copies share it, so that the opener
// (which polls it while it waits on the network) and the one who waited can
// each keep theirs for as long as they need it. An opener that finds it set
// fails soon with any error; what it reports then goes unread.
class OpenBreak {
public:
    void breakOff() const { m_brokenOff->store(true, std::memory_order_relaxed); }
    bool brokenOff() const { return m_brokenOff->load(std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> m_brokenOff = std::make_shared<std::atomic<bool>>(false);
};

} // namespace tarnview::media
