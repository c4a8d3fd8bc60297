#pragma once

#include "media/PreviewCache.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace tarnview::media {

class PictureScaler;

// What the preview over the seek bar draws: the newest picture of its scaler,
// or a picture kept from before, above a caption, on a dark ground. Lets the
// pointer through to what lies beneath.
class PreviewPane final : public QWidget {
public:
    static constexpr int kMargin = 3;

    PreviewPane(QWidget& window, PictureScaler& scaler);

    QString caption() const { return m_caption; }
    // The picture's room (empty for the caption alone) and the caption; the
    // pane takes the size they need.
    void setContent(QSize picture, const QString& caption);
    // Draws |kept| in place of the scaler's picture; none: the scaler's.
    void setKept(std::optional<PreviewCache::Kept> kept);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int captionHeight() const;

    PictureScaler& m_scaler;
    std::optional<PreviewCache::Kept> m_kept;
    QSize m_picture;
    QString m_caption;
};

} // namespace tarnview::media
