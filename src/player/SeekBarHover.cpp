/*
 * Turns a pointer position on a seek bar into hover text and a preview; the handlers set by Attach
 * read the chapters and picture source that FileOpened stores, so until it runs again they
 * describe the former file.
 */
#include "player/SeekBarHover.h"

#include "media/SeekPreview.h"
#include "media/TMediaPlayer.h"
#include "media/device/WebAddress.h"
#include "player/Chapters.h"
#include "player/TarnviewMain.h"
#include "ui/TTrackBar.h"

using tarnview::media::MediaChapter;
using tarnview::media::Milliseconds;

std::string HoverText(Milliseconds place, const std::vector<MediaChapter>& chapters)
{
    std::string text = FormatClock(static_cast<std::uint32_t>(place.count()));
    const auto chapter = ChapterAt(chapters, place);
    if (chapter && !chapters[*chapter].title.empty())
        text += " \u00b7 " + chapters[*chapter].title;
    return text;
}

SeekBarHover::SeekBarHover(TMediaPlayer& player)
    : m_player(player), m_preview(std::make_unique<tarnview::media::SeekPreview>())
{
}

SeekBarHover::~SeekBarHover() = default;

void SeekBarHover::Attach(TTrackBar& bar, int unitMs)
{
    // The handler holds a pointer to this object, which must therefore outlive the bar's hover
    // events.
    bar.OnHover = [this, unitMs](TObject* sender, int position, int x) {
        // Nothing to show of a place while no file is open.
        if (m_player.Mode() == mpNotReady || m_player.Length() <= 0)
            return m_preview->dismiss();
        // Position 650 at 100 ms a unit gives 65000 ms, shown as "01:05"; widening first keeps the
        // product from overflowing int.
        const Milliseconds place{static_cast<long long>(position) * unitMs};
        m_preview->showAt(*static_cast<TTrackBar*>(sender), place, x, HoverText(place, m_chapters));
    };
    bar.OnHoverEnd = [this](TObject*) { m_preview->dismiss(); };
}

void SeekBarHover::FileOpened(bool showsVideo)
{
    m_chapters = m_player.Chapters();
    const std::string& name = m_player.FileName();
    // Media without video and web addresses pass an empty path, so no pictures are asked for.
    const bool pictures = showsVideo && !tarnview::media::isWebAddress(name);
    m_preview->setFile(pictures ? std::filesystem::path(name) : std::filesystem::path(),
                       m_player.NaturalSize());
}
