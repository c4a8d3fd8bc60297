/*
 * Paints a picture of four coloured quarters, converts it to the pixel format and matrix a test
 * asks for, and tells which colour belongs where once the picture is shown. Painting and
 * expectation read the same colour table, ordered top-left, top-right, bottom-left, bottom-right,
 * so a change of order must be made in both. FrameStream prepares an upright and a turned frame,
 * then sends them alternately from its own thread until asked to stop.
 */
#include "TestPictures.h"

#include <QPainter>

#include <stdexcept>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace tarnview::media::test {

namespace {

const QColor kQuadrantColours[4] = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 255, 0),
                                    QColor(255, 255, 0)};

// Every space but BT.709 gets the BT.601 matrix.
int swsSpaceOf(AVColorSpace space)
{
    return space == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
}

} // namespace

std::shared_ptr<const VideoFrame> makeQuadrantFrame(const QuadrantPicture& wanted)
{
    const int width = wanted.size.width();
    const int height = wanted.size.height();
    QImage source(wanted.size, QImage::Format_RGB32);
    QPainter painter(&source);
    painter.fillRect(0, 0, width / 2, height / 2, kQuadrantColours[0]);
    // The right and lower quarters take the remainder, so an odd width of 5 splits into 2 and 3
    // and leaves no column unpainted.
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, kQuadrantColours[1]);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, kQuadrantColours[2]);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2,
                     kQuadrantColours[3]);
    painter.end();

    AVFramePtr picture(av_frame_alloc());
    picture->format = wanted.format;
    picture->width = width;
    picture->height = height;
    // Format, width and height must be set first: the buffer's layout is worked out from them.
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        throw std::runtime_error("no memory for a test picture");
    // Only the tag is left out for an untagged picture; its pixels are still encoded with
    // encodedIn, so a reader that assumes another matrix gets other colours.
    picture->colorspace = wanted.tagged ? wanted.encodedIn : AVCOL_SPC_UNSPECIFIED;
    picture->color_range = AVCOL_RANGE_MPEG;

    SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_RGB32, width, height, wanted.format,
                                        SWS_POINT, nullptr, nullptr, nullptr);
    if (!scaler)
        throw std::runtime_error("libswscale cannot write the test picture's format");
    const int* coefficients = sws_getCoefficients(swsSpaceOf(wanted.encodedIn));
    // Full range in (1), limited range out (0), in line with the MPEG range set above; 1 << 16 is
    // 1.0 in 16.16 fixed point, leaving contrast and saturation alone.
    sws_setColorspaceDetails(scaler, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    const std::uint8_t* const planes[4] = {source.constBits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(source.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, planes, strides, 0, height, picture->data, picture->linesize);
    sws_freeContext(scaler);

    auto frame = std::make_shared<VideoFrame>();
    frame->picture = std::move(picture);
    frame->rotation = wanted.rotation;
    const QSize display = wanted.displaySize.isEmpty() ? wanted.size : wanted.displaySize;
    frame->displaySize = {display.width(), display.height()};
    return frame;
}

// The thread reads both pictures as soon as it starts, so m_thread must be declared after them.
FrameStream::FrameStream(QSize size, std::function<void(std::shared_ptr<const VideoFrame>)> send)
    : m_upright(makeQuadrantFrame({AV_PIX_FMT_YUV420P, size})),
      m_turned(makeQuadrantFrame({AV_PIX_FMT_YUV420P, size, AVCOL_SPC_SMPTE170M, true, 180})),
      m_thread([this, send = std::move(send)](std::stop_token stop) {
          for (std::int64_t step = 0; !stop.stop_requested(); ++step) {
              const VideoFrame& picture = step % 2 == 0 ? *m_upright : *m_turned;
              auto frame = std::make_shared<VideoFrame>();
              // The clone refers to the same pixel buffers, so even a large picture costs little
              // per frame.
              frame->picture.reset(av_frame_clone(picture.picture.get()));
              if (!frame->picture)
                  throw std::runtime_error("no memory for a test picture");
              // Time counts frames, one microsecond each, so a later frame always has a greater
              // time.
              frame->time = std::chrono::microseconds(step);
              frame->displaySize = picture.displaySize;
              frame->rotation = picture.rotation;
              send(std::move(frame));
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
      })
{
}

std::vector<std::pair<QPoint, QColor>> quadrantPlaces(QSize shown, int rotation)
{
    return quadrantPlaces(QRect(QPoint(0, 0), shown), rotation);
}

std::vector<std::pair<QPoint, QColor>> quadrantPlaces(QRect area, int rotation)
{
    // The quadrant of the upright picture that lands in each quarter of the
    // screen (top-left, top-right, bottom-left, bottom-right) after a
    // clockwise turn.
    constexpr int kOrders[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
    // For 90 the row is {2, 0, 3, 1}: the top-left of the screen shows colour 2, the upright
    // picture's bottom-left. A negative rotation would index before the table.
    const int* order = kOrders[(rotation / 90) % 4];
    const int w = area.width();
    const int h = area.height();
    // Offsets within the area: 480x270 at (0, 105) has its first middle at (120, 67), which
    // becomes (120, 172) below.
    const QPoint middles[4] = {
        {w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    std::vector<std::pair<QPoint, QColor>> places;
    for (int i = 0; i < 4; ++i)
        places.emplace_back(area.topLeft() + middles[i], kQuadrantColours[order[i]]);
    return places;
}

} // namespace tarnview::media::test
