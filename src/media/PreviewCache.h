#pragma once

#include "media/device/MediaDevice.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>

namespace tarnview::media {

struct VideoFrame;

// The preview's finished pictures of late, each with the frame it shows, so
// that a pointer that comes back to a place over the seek bar finds its
// picture at once instead of decoding from a keyframe again. A picture of a
// frame is the exact one for every place within the frame's time, at the size
// it was made for. Each costs what the small picture costs (57 KB at 160x90),
// where keeping the decoded frames would cost 3 MB each at 1080p. Bounded in
// bytes; the oldest kept goes first.
class PreviewCache {
public:
    struct Kept {
        std::shared_ptr<const VideoFrame> frame; // its time, span and shape; no pixels
        QImage image;
    };

    explicit PreviewCache(std::size_t byteLimit) : m_byteLimit(byteLimit) {}

    // Whether |frame| is the one on screen at |place|.
    static bool shows(const VideoFrame& frame, Milliseconds place);

    // |image| shows |frame|; its pixels are no one else's to write.
    void keep(const VideoFrame& frame, const QImage& image);
    // The picture of the frame on screen at |place|, of the size that
    // PictureScaler makes for |room| (AsShown).
    std::optional<Kept> find(Milliseconds place, QSize room) const;
    void clear();

private:
    void forget(std::deque<Kept>::iterator kept);

    const std::size_t m_byteLimit;
    std::size_t m_bytes = 0;
    std::deque<Kept> m_kept; // the oldest first
};

} // namespace tarnview::media
