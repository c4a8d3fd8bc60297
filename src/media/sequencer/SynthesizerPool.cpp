#include "media/sequencer/SynthesizerPool.h"

namespace tarnview::media {

SynthesizerPool& SynthesizerPool::instance()
{
    static SynthesizerPool pool;
    return pool;
}

Result<SynthesizerPool::Lease> SynthesizerPool::take(const std::filesystem::path& soundFont)
{
    if (auto kept = instance().takeKept(soundFont))
        return Lease(kept.release());
    // Loaded outside the lock: it takes long, and other soundfonts may be asked for meanwhile.
    auto loaded = Synthesizer::load(soundFont);
    if (auto* error = std::get_if<MediaError>(&loaded))
        return *error;
    return Lease(std::get<std::unique_ptr<Synthesizer>>(loaded).release());
}

std::unique_ptr<Synthesizer> SynthesizerPool::takeKept(const std::filesystem::path& soundFont)
{
    std::lock_guard lock(m_mutex);
    const auto kept = m_kept.find(soundFont);
    if (kept == m_kept.end())
        return nullptr;
    auto synthesizer = std::move(kept->second);
    m_kept.erase(kept);
    return synthesizer;
}

void SynthesizerPool::keep(std::unique_ptr<Synthesizer> synthesizer)
{
    std::lock_guard lock(m_mutex);
    // One per soundfont is enough for a player that opens one file at a time;
    // a second one coming back is let go.
    m_kept.try_emplace(synthesizer->soundFont(), std::move(synthesizer));
}

void SynthesizerPool::GiveBack::operator()(Synthesizer* synthesizer) const
{
    instance().keep(std::unique_ptr<Synthesizer>(synthesizer));
}

} // namespace tarnview::media
