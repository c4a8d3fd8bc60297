#pragma once

#include "media/device/VideoFrame.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace tarnview::media::test {

// A decoded picture made in memory: four flat quadrants, red and blue on
// top, lime and yellow below, converted to format with the matrix of
// encodedIn (studio range), then tagged with it or left untagged.
struct QuadrantPicture {
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
    QSize size{320, 240};
    AVColorSpace encodedIn = AVCOL_SPC_SMPTE170M;
    bool tagged = true;
    int rotation = 0;
    QSize displaySize{}; // with the sample aspect applied; size itself when empty
};
std::shared_ptr<const VideoFrame> makeQuadrantFrame(const QuadrantPicture& wanted);

// Sends a new frame every millisecond from a thread of its own, until
// destroyed: faster than a picture of that size is converted, so that the
// worker converting them never idles. In turn a quadrant picture as stored and
// one turned 180 degrees, each a frame of its own (sharing the picture's
// buffers), its time one microsecond after the one before.
class FrameStream {
public:
    FrameStream(QSize size, std::function<void(std::shared_ptr<const VideoFrame>)> send);

private:
    const std::shared_ptr<const VideoFrame> m_upright;
    const std::shared_ptr<const VideoFrame> m_turned;
    std::jthread m_thread; // declared last: stopped and joined first
};

// Where each quadrant's colour shows in a picture drawn in area, turned
// clockwise by rotation: the middle of each quarter of the area.
std::vector<std::pair<QPoint, QColor>> quadrantPlaces(QRect area, int rotation);
std::vector<std::pair<QPoint, QColor>> quadrantPlaces(QSize shown, int rotation);

} // namespace tarnview::media::test
