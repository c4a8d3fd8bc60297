#pragma once

#include "media/sequencer/Synthesizer.h"

#include <map>
#include <mutex>

namespace tarnview::media {

// Keeps loaded synthesizers for the whole run, one per soundfont, so that
// only the first MIDI file pays for loading the soundfont. A synthesizer is
// lent to one device at a time and comes back when the device closes.
class SynthesizerPool {
public:
    struct GiveBack {
        void operator()(Synthesizer* synthesizer) const;
    };
    using Lease = std::unique_ptr<Synthesizer, GiveBack>;

    // A kept synthesizer for |soundFont|, or a newly loaded one when every
    // kept one is lent. Errors name the soundfont.
    static Result<Lease> take(const std::filesystem::path& soundFont);

private:
    static SynthesizerPool& instance();
    std::unique_ptr<Synthesizer> takeKept(const std::filesystem::path& soundFont);
    void keep(std::unique_ptr<Synthesizer> synthesizer);

    std::mutex m_mutex;
    // guarded by m_mutex
    std::map<std::filesystem::path, std::unique_ptr<Synthesizer>> m_kept;
};

} // namespace tarnview::media
