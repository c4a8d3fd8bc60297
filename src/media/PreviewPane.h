#pragma once

#include <QWidget>

#include <QString>

namespace tarnview::media {

class PictureScaler;

// What the preview over the seek bar draws: the newest picture of its scaler
// above a caption, on a dark ground. Lets the pointer through to what lies
// beneath.
class PreviewPane final : public QWidget {
public:
    static constexpr int kMargin = 3;

    PreviewPane(QWidget& window, PictureScaler& scaler);

    QString caption() const { return m_caption; }
    // The picture's room (empty for the caption alone) and the caption; the
    // pane takes the size they need.
    void setContent(QSize picture, const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int captionHeight() const;

    PictureScaler& m_scaler;
    QSize m_picture;
    QString m_caption;
};

} // namespace tarnview::media
