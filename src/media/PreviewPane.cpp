#include "media/PreviewPane.h"

#include "media/video/PictureArea.h"
#include "media/video/PictureScaler.h"

#include <QPainter>

namespace tarnview::media {

PreviewPane::PreviewPane(QWidget& window, PictureScaler& scaler)
    : QWidget(&window), m_scaler(scaler)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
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
    resize(width, kMargin + pictureHeight + captionHeight() - kMargin);
    if (changed)
        update();
}

void PreviewPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(16, 16, 16));
    if (!m_picture.isEmpty()) {
        const QRect room(kMargin, kMargin, m_picture.width(), m_picture.height());
        painter.fillRect(room, Qt::black);
        m_scaler.withPicture([&](const PictureScaler::Picture& picture) {
            if (picture.image.isNull() || !picture.frame)
                return;
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(
                pictureArea(shownShape(*picture.frame), room.size()).translated(room.topLeft()),
                picture.image);
        });
    }
    painter.setPen(Qt::white);
    const int captionTop = m_picture.isEmpty() ? 0 : m_picture.height() + kMargin;
    painter.drawText(QRect(0, captionTop, width(), height() - captionTop), Qt::AlignCenter,
                     m_caption);
}

} // namespace tarnview::media
