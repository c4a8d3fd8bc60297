#pragma once

#include "media/device/SubtitleSource.h"
#include "media/subtitles/LibassHandles.h"
#include "media/subtitles/SubtitleTrack.h"

#include <memory>

namespace tarnview::media {

// libass's images (coverage masks, each with one colour) composed into one
// picture; nullptr when there are none.
std::shared_ptr<const SubtitlePicture> composeAssImages(const ASS_Image* images);

// A bitmap event scaled from its canvas to a picture area of |area| pixels
// (its places with it) and composed into one picture; nullptr when it shows
// nothing there.
std::shared_ptr<const SubtitlePicture> composeBitmapEvent(const BitmapEvent& event, VideoSize area);

} // namespace tarnview::media
