#include "media/video/PlaceboAvFrame.h"

#include <libplacebo/utils/libav.h>

bool tarnview_placebo_map_frame(pl_gpu gpu, struct pl_frame* frame, pl_tex textures[4],
                                const struct AVFrame* picture, enum AVColorSpace untaggedMatrix,
                                bool fullRange)
{
    if (!pl_map_avframe_ex(gpu, frame, pl_avframe_params(.frame = picture, .tex = textures)))
        return false;
    // libplacebo's own guess for an untagged picture goes by its width too;
    // the software path's rule must hold on both surfaces.
    const bool untagged =
        picture->colorspace == AVCOL_SPC_UNSPECIFIED || picture->colorspace == AVCOL_SPC_RESERVED;
    if (untagged && pl_color_system_is_ycbcr_like(frame->repr.sys))
        frame->repr.sys = pl_system_from_av(untaggedMatrix);
    if (fullRange && frame->repr.sys != PL_COLOR_SYSTEM_RGB)
        frame->repr.levels = PL_COLOR_LEVELS_FULL;
    return true;
}

bool tarnview_placebo_takes_format(pl_gpu gpu, int format)
{
    return pl_test_pixfmt(gpu, (enum AVPixelFormat)format);
}

void tarnview_placebo_unmap_frame(pl_gpu gpu, struct pl_frame* frame)
{
    pl_unmap_avframe(gpu, frame);
}
