#pragma once

#include "media/device/VideoFrame.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>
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

// Where each quadrant's colour shows in a picture drawn in area, turned
// clockwise by rotation: the middle of each quarter of the area.
std::vector<std::pair<QPoint, QColor>> quadrantPlaces(QRect area, int rotation);
std::vector<std::pair<QPoint, QColor>> quadrantPlaces(QSize shown, int rotation);

} // namespace tarnview::media::test
