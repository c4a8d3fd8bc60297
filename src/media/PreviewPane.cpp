/*
 * Paints a small child widget of the window: a picture in a black room above a centred caption.
 * setContent() sizes the pane and paintEvent() works out the same places again from m_picture, so
 * the two must change together. The picture is the one in m_kept while that holds one, otherwise
 * whatever the scaler has at the moment of painting, so a plain update() brings a newly finished
 * picture on screen.
 */
#include "media/PreviewPane.h"

#include "media/video/PictureArea.h"
#include "media/video/PictureScaler.h"

#include <QPainter>

namespace tarnview::media {

PreviewPane::PreviewPane(QWidget& window, PictureScaler& scaler)
    : QWidget(&window), m_scaler(scaler)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt does not clear the ground before an opaque paint event, so paintEvent() must fill the
    // whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int PreviewPane::captionHeight() const
{
    return fontMetrics().height() + 2 * kMargin;
}

void PreviewPane::setContent(QSize picture, const QString& caption)
{
    const bool changed = picture != m_picture || caption != m_caption;
    m_picture = picture;
    m_caption = caption;
    const int textWidth = fontMetrics().horizontalAdvance(caption) + 4 * kMargin;
    const int width = picture.isEmpty() ? textWidth : picture.width() + 2 * kMargin;
    const int pictureHeight = picture.isEmpty() ? 0 : picture.height() + kMargin;
    // A 160x90 picture and a font 15 pixels high give 3 + 93 + 21 - 3 = 114, and paintEvent() puts
    // the caption in the 21 pixels below 93. With no picture the height is the caption's 21 alone.
    resize(width, kMargin + pictureHeight + captionHeight() - kMargin);
    if (changed)
        update();
}

void PreviewPane::setKept(std::optional<PreviewCache::Kept> kept)
{
    m_kept = std::move(kept);
    update();
}

void PreviewPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(16, 16, 16));
    if (!m_picture.isEmpty()) {
        const QRect room(kMargin, kMargin, m_picture.width(), m_picture.height());
        painter.fillRect(room, Qt::black);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const auto draw = [&](const VideoFrame& frame, const QImage& image) {
            painter.drawImage(
                pictureArea(shownShape(frame), room.size()).translated(room.topLeft()), image);
        };
        if (m_kept) {
            draw(*m_kept->frame, m_kept->image);
        } else {
            m_scaler.withPicture([&](const PictureScaler::Picture& picture) {
                if (!picture.image.isNull() && picture.frame)
                    draw(*picture.frame, picture.image);
            });
        }
    }
    painter.setPen(Qt::white);
    const int captionTop = m_picture.isEmpty() ? 0 : m_picture.height() + kMargin;
    painter.drawText(QRect(0, captionTop, width(), height() - captionTop), Qt::AlignCenter,
                     m_caption);
}

} // namespace tarnview::media
