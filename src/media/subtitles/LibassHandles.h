/*
 * Deleters that let unique_ptr free libass objects through the library's own functions. Renderers
 * and tracks refer to the library they were made from, so an owner should declare its
 * AssLibraryPtr before them.
 */
#pragma once

// RAII owners for libass's handles, each wrapped once.

#include <memory>

extern "C" {
#include <ass/ass.h>
}

namespace tarnview::media {

struct AssLibraryDone {
    void operator()(ASS_Library* library) const { ass_library_done(library); }
};
using AssLibraryPtr = std::unique_ptr<ASS_Library, AssLibraryDone>;

struct AssRendererDone {
    void operator()(ASS_Renderer* renderer) const { ass_renderer_done(renderer); }
};
using AssRendererPtr = std::unique_ptr<ASS_Renderer, AssRendererDone>;

struct AssTrackFree {
    void operator()(ASS_Track* track) const { ass_free_track(track); }
};
using AssTrackPtr = std::unique_ptr<ASS_Track, AssTrackFree>;

} // namespace tarnview::media
