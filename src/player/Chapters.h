#pragma once

#include "media/device/MediaDevice.h"

#include <optional>
#include <string>
#include <vector>

// Moving between chapters with `!` (back) and `@` (on), as mpv's users know it.

// How far into a chapter `!` still goes to the one before; past it, `!`
// starts the chapter over. (mpv waits 5 s; a second keeps a repeated `!`
// from sticking at the start just reached.)
inline constexpr tarnview::media::Milliseconds kChapterRestartWithin{1000};

// The chapter |position| lies in: the last one starting at or before it;
// nothing before the first chapter.
std::optional<std::size_t> ChapterAt(const std::vector<tarnview::media::MediaChapter>& chapters,
                                     tarnview::media::Milliseconds position);

// Where `@` (forward) or `!` (back) goes from |position|: the next chapter;
// the current one's start once more than kChapterRestartWithin into it,
// else the one before (the first one starts over). Nothing past the last
// chapter, before the first, or without chapters.
std::optional<std::size_t> NextChapter(const std::vector<tarnview::media::MediaChapter>& chapters,
                                       tarnview::media::Milliseconds position);
std::optional<std::size_t>
PreviousChapter(const std::vector<tarnview::media::MediaChapter>& chapters,
                tarnview::media::Milliseconds position);

// "Chapter 3/8: Title", or "Chapter 3/8" for a chapter without a title.
std::string ChapterText(std::size_t index,
                        const std::vector<tarnview::media::MediaChapter>& chapters);
