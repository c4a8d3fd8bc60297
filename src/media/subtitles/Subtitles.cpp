/*
 * Fills the set from the probed streams before the constructor hands it to the reader, since
 * addStreams must precede use by other threads.
 */
#include "media/subtitles/Subtitles.h"

namespace tarnview::media {

std::shared_ptr<Subtitles> Subtitles::open(const std::filesystem::path& path,
                                           const AVFormatContext& probed, VideoSize storedSize)
{
    auto set = SubtitleSet::make(path, storedSize);
    set->addStreams(probed);
    return std::shared_ptr<Subtitles>(new Subtitles(std::move(set), path));
}

} // namespace tarnview::media
