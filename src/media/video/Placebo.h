#pragma once

// Owning handles for libplacebo's objects, each freed once by its own call.
// All of them belong to one GL context, which must be current when they go.

#include <libplacebo/gpu.h>
#include <libplacebo/log.h>
#include <libplacebo/opengl.h>
#include <libplacebo/renderer.h>

#include <array>
#include <memory>
#include <type_traits>

namespace tarnview::media {

struct PlaceboLogFree {
    void operator()(pl_log log) const { pl_log_destroy(&log); }
};
using PlaceboLogPtr = std::unique_ptr<std::remove_pointer_t<pl_log>, PlaceboLogFree>;

struct PlaceboOpenGlFree {
    void operator()(pl_opengl gl) const { pl_opengl_destroy(&gl); }
};
using PlaceboOpenGlPtr = std::unique_ptr<std::remove_pointer_t<pl_opengl>, PlaceboOpenGlFree>;

struct PlaceboRendererFree {
    void operator()(pl_renderer renderer) const { pl_renderer_destroy(&renderer); }
};
using PlaceboRendererPtr = std::unique_ptr<std::remove_pointer_t<pl_renderer>, PlaceboRendererFree>;

// A texture knows nothing of the GPU that made it: the deleter keeps it.
struct PlaceboTextureFree {
    pl_gpu gpu = nullptr;
    void operator()(pl_tex texture) const { pl_tex_destroy(gpu, &texture); }
};
using PlaceboTexturePtr = std::unique_ptr<std::remove_pointer_t<pl_tex>, PlaceboTextureFree>;

// The plane textures libplacebo's frame upload makes, and remakes in place
// when a picture of another size or format comes.
class PlaceboPlaneTextures {
public:
    explicit PlaceboPlaneTextures(pl_gpu gpu) : m_gpu(gpu) {}
    ~PlaceboPlaneTextures()
    {
        for (pl_tex& texture : m_textures)
            pl_tex_destroy(m_gpu, &texture);
    }
    PlaceboPlaneTextures(const PlaceboPlaneTextures&) = delete;
    PlaceboPlaneTextures& operator=(const PlaceboPlaneTextures&) = delete;

    pl_tex* data() { return m_textures.data(); }

private:
    pl_gpu m_gpu;
    std::array<pl_tex, 4> m_textures{};
};

} // namespace tarnview::media
