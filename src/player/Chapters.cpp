/*
 * Finds the chapter a position lies in and, from it, where a step forward or back leads. The scan
 * stops at the first later start, so chapters must be sorted by start.
 */
#include "player/Chapters.h"

using tarnview::media::MediaChapter;
using tarnview::media::Milliseconds;

std::optional<std::size_t> ChapterAt(const std::vector<MediaChapter>& chapters,
                                     Milliseconds position)
{
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < chapters.size() && chapters[i].start <= position; ++i)
        at = i;
    return at;
}

std::optional<std::size_t> NextChapter(const std::vector<MediaChapter>& chapters,
                                       Milliseconds position)
{
    const auto at = ChapterAt(chapters, position);
    // Before the first chapter the next one is the first, 0.
    const std::size_t next = at ? *at + 1 : 0;
    if (next >= chapters.size())
        return std::nullopt;
    return next;
}

std::optional<std::size_t> PreviousChapter(const std::vector<MediaChapter>& chapters,
                                           Milliseconds position)
{
    const auto at = ChapterAt(chapters, position);
    if (!at)
        return std::nullopt;
    // With a chapter 1 starting at 60000 ms, 61000 goes back to chapter 0, and 61001 restarts
    // chapter 1.
    if (position - chapters[*at].start > kChapterRestartWithin || *at == 0)
        return *at;
    return *at - 1;
}

std::string ChapterText(std::size_t index, const std::vector<MediaChapter>& chapters)
{
    std::string text =
        "Chapter " + std::to_string(index + 1) + "/" + std::to_string(chapters.size());
    const std::string& title = chapters.at(index).title;
    return title.empty() ? text : text + ": " + title;
}
