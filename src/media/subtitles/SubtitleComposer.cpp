/*
 * Flattens the parts of a subtitle into one premultiplied ARGB picture that covers just the area
 * they occupy. Both entry points work in two passes: the first unites the parts' boxes to size a
 * transparent picture, the second blends the parts into it in their given order, so later ones lie
 * on top. libass images are masks that get their colour here, while bitmap pieces already have
 * pixels and are scaled from their canvas to the target area first. Picture coordinates stay those
 * of the whole area, and pixelAt() subtracts the picture's corner.
 */
#include "media/subtitles/SubtitleComposer.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libswscale/swscale.h>
}

namespace tarnview::media {

namespace {

// Right and bottom lie just outside the box, so the width is right - left. An empty box adds
// nothing to a union, which lets a default Box start one.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    Box united(const Box& other) const
    {
        if (empty())
            return other;
        if (other.empty())
            return *this;
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
};

std::shared_ptr<SubtitlePicture> blankPicture(const Box& box)
{
    auto picture = std::make_shared<SubtitlePicture>();
    picture->x = box.left;
    picture->y = box.top;
    picture->width = box.right - box.left;
    picture->height = box.bottom - box.top;
    picture->pixels.assign(
        static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height), 0);
    return picture;
}

// |channel| times |by| / 255, rounded to the nearest: 128 by 128 gives (16384 + 127) / 255 = 64,
// and 255 leaves a channel unchanged.
std::uint32_t scaled(std::uint32_t channel, std::uint32_t by)
{
    return (channel * by + 127) / 255;
}

// Premultiplied |source| over |target|.
void blendOver(std::uint32_t& target, std::uint32_t source)
{
    // The share of the target that shows through. A source alpha of 128 keeps 127, so over an
    // opaque pixel the alpha becomes 128 + 127 = 255 and stays opaque.
    const std::uint32_t keep = 255 - (source >> 24);
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t channel =
            ((source >> shift) & 0xFF) + scaled((target >> shift) & 0xFF, keep);
        // A source channel larger than its alpha could push the sum past 255; the limit keeps it
        // from spilling into the next channel's bits.
        result |= std::min<std::uint32_t>(channel, 255) << shift;
    }
    target = result;
}

std::uint32_t& pixelAt(SubtitlePicture& picture, int x, int y)
{
    return picture
        .pixels[static_cast<std::size_t>(y - picture.y) * static_cast<std::size_t>(picture.width) +
                static_cast<std::size_t>(x - picture.x)];
}

// A piece's pixels at another size, filtered.
std::vector<std::uint32_t> resized(const BitmapPiece& piece, int width, int height)
{
    if (width == piece.width && height == piece.height)
        return piece.pixels;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height));
    // BGRA bytes are the 32-bit ARGB words as a little-endian machine stores them. As the colours
    // are premultiplied, filtering does not draw in the colour of fully transparent neighbours.
    SwsContext* scaler = sws_getContext(piece.width, piece.height, AV_PIX_FMT_BGRA, width, height,
                                        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // An empty result tells composeBitmapEvent to leave this piece out and go on with the others.
    if (!scaler)
        return {};
    const auto* source = reinterpret_cast<const std::uint8_t*>(piece.pixels.data());
    auto* target = reinterpret_cast<std::uint8_t*>(out.data());
    const int sourceStride = piece.width * 4;
    const int targetStride = width * 4;
    sws_scale(scaler, &source, &sourceStride, 0, piece.height, &target, &targetStride);
    sws_freeContext(scaler);
    return out;
}

} // namespace

std::shared_ptr<const SubtitlePicture> composeAssImages(const ASS_Image* images)
{
    Box box;
    for (const ASS_Image* image = images; image; image = image->next)
        box = box.united(
            {image->dst_x, image->dst_y, image->dst_x + image->w, image->dst_y + image->h});
    if (box.empty())
        return nullptr;
    auto picture = blankPicture(box);
    for (const ASS_Image* image = images; image; image = image->next) {
        const std::uint32_t colour = image->color;
        // libass's alpha byte is transparency.
        const std::uint32_t opacity = 255 - (colour & 0xFF);
        const std::uint32_t red = colour >> 24;
        const std::uint32_t green = (colour >> 16) & 0xFF;
        const std::uint32_t blue = (colour >> 8) & 0xFF;
        for (int y = 0; y < image->h; ++y) {
            // Rows are |stride| bytes apart, which may be more than the width, so only the first w
            // bytes of each are read.
            const unsigned char* mask =
                image->bitmap + static_cast<std::ptrdiff_t>(y) * image->stride;
            for (int x = 0; x < image->w; ++x) {
                // The mask's coverage times the colour's opacity. For colour 0xFF000080 opacity is
                // 127; under full coverage alpha is 127 and the pixel blended is 0x7F7F0000.
                const std::uint32_t alpha = scaled(mask[x], opacity);
                if (alpha == 0)
                    continue;
                blendOver(pixelAt(*picture, image->dst_x + x, image->dst_y + y),
                          (alpha << 24) | (scaled(red, alpha) << 16) | (scaled(green, alpha) << 8) |
                              scaled(blue, alpha));
            }
        }
    }
    return picture;
}

std::shared_ptr<const SubtitlePicture> composeBitmapEvent(const BitmapEvent& event, VideoSize area)
{
    // Without a canvas size of its own the event is taken to be laid out for |area|, which makes
    // both scales 1.
    const VideoSize canvas =
        event.canvas.width > 0 && event.canvas.height > 0 ? event.canvas : area;
    if (area.width <= 0 || area.height <= 0 || canvas.width <= 0 || canvas.height <= 0)
        return nullptr;
    const double sx = static_cast<double>(area.width) / canvas.width;
    const double sy = static_cast<double>(area.height) / canvas.height;
    const Box whole{0, 0, area.width, area.height};
    auto placed = [&](const BitmapPiece& piece) {
        // The edges are rounded rather than the size, so pieces that touch on the canvas still
        // touch here. A piece can vanish: at a scale of 2/3, x = 1 and width = 1 put both edges at
        // 1, and the empty box is skipped.
        Box box{static_cast<int>(std::lround(piece.x * sx)),
                static_cast<int>(std::lround(piece.y * sy)),
                static_cast<int>(std::lround((piece.x + piece.width) * sx)),
                static_cast<int>(std::lround((piece.y + piece.height) * sy))};
        return box;
    };
    Box box;
    for (const BitmapPiece& piece : event.pieces) {
        const Box at = placed(piece);
        // Only the part inside the area counts, which keeps the picture within it however far a
        // piece reaches out.
        const Box visible{std::max(at.left, 0), std::max(at.top, 0),
                          std::min(at.right, whole.right), std::min(at.bottom, whole.bottom)};
        if (!at.empty() && !visible.empty())
            box = box.united(visible);
    }
    if (box.empty())
        return nullptr;
    auto picture = blankPicture(box);
    for (const BitmapPiece& piece : event.pieces) {
        const Box at = placed(piece);
        if (at.empty())
            continue;
        const int width = at.right - at.left;
        const int height = at.bottom - at.top;
        const std::vector<std::uint32_t> pixels = resized(piece, width, height);
        if (pixels.empty())
            continue;
        // The piece was scaled whole, so clipping happens here: the loops cover its overlap with
        // the picture, and |pixels| is indexed from the piece's own corner, which may be outside.
        for (int y = std::max(at.top, box.top); y < std::min(at.bottom, box.bottom); ++y)
            for (int x = std::max(at.left, box.left); x < std::min(at.right, box.right); ++x)
                blendOver(
                    pixelAt(*picture, x, y),
                    pixels[static_cast<std::size_t>(y - at.top) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x - at.left)]);
    }
    return picture;
}

} // namespace tarnview::media
