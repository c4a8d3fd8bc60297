#include "media/SeekPreview.h"

#include "media/PreviewPane.h"
#include "media/device/VideoFrame.h"
#include "ui/TTrackBar.h"

#include <QWidget>

#include <algorithm>

namespace tarnview::media {

namespace {

constexpr int kAboveBar = 2; // pixels between the pane and the bar

} // namespace

SeekPreview::SeekPreview()
    : m_scaler(
          QImage::Format_RGB32, PictureScaler::Presentation::AsShown,
          [this] {
              // Taken here, before the worker begins the next one, so that
              // each is kept however late the GUI thread comes to it.
              auto [frame, image] = finishedPicture();
              m_gui.post([this, frame = std::move(frame), image = std::move(image)] {
                  // Not a late picture of the file before.
                  if (frame && fileOf(frame) == m_file)
                      m_kept.keep(*frame, image);
                  if (m_pane)
                      m_pane->update();
              });
          },
          PictureScaler::Counting::Uncounted)
{
}

// Every picture the engine gives is the exact one for its own frame's time,
// the keyframe shown first and those passed on the way included.
std::pair<std::shared_ptr<const VideoFrame>, QImage> SeekPreview::finishedPicture()
{
    std::pair<std::shared_ptr<const VideoFrame>, QImage> finished;
    m_scaler.withPicture([&](const PictureScaler::Picture& shown) {
        if (shown.frame && !shown.image.isNull())
            finished = {shown.frame, shown.image.copy()};
    });
    return finished;
}

void SeekPreview::Sink::showFrame(std::shared_ptr<const VideoFrame> frame)
{
    if (!frame) {
        m_scaler.requestFrame(nullptr);
        return;
    }
    const VideoFrame* picture = frame.get();
    m_scaler.requestFrame(std::shared_ptr<const VideoFrame>(
        picture, FileMark{std::move(frame), m_engine.servingFile()}));
}

std::uint64_t SeekPreview::fileOf(const std::shared_ptr<const VideoFrame>& frame)
{
    const auto* mark = std::get_deleter<FileMark>(frame);
    return mark ? mark->file : 0;
}

SeekPreview::~SeekPreview()
{
    delete m_pane.data(); // it draws from the scaler
}

void SeekPreview::setFile(const std::filesystem::path& path, VideoSize displaySize)
{
    m_hasPictures = !path.empty() && displaySize.width > 0 && displaySize.height > 0;
    m_shape = displaySize;
    m_file = m_engine.open(m_hasPictures ? path : std::filesystem::path());
    m_kept.clear();
    m_shownKept.reset();
    if (m_pane)
        m_pane->setKept(std::nullopt);
    dismiss();
}

QSize SeekPreview::pictureSize(QWidget& window) const
{
    if (!m_hasPictures)
        return {};
    const int width = std::max(kMinimumWidth, window.width() / kWindowFraction);
    const int height = static_cast<int>(static_cast<long long>(width) * m_shape.height /
                                        std::max(1, m_shape.width));
    return {width, std::max(1, height)};
}

PreviewPane& SeekPreview::paneIn(QWidget& window)
{
    if (m_pane && m_pane->parentWidget() != &window) {
        delete m_pane.data();
    }
    if (!m_pane)
        m_pane = new PreviewPane(window, m_scaler);
    return *m_pane;
}

void SeekPreview::showAt(TTrackBar& bar, Milliseconds place, int x, const std::string& caption)
{
    QWidget* barWidget = bar.Widget();
    QWidget& window = *barWidget->window();
    PreviewPane& pane = paneIn(window);
    const QSize picture = pictureSize(window);
    if (m_hasPictures) {
        const QSize pixels = picture * window.devicePixelRatio();
        if (pixels != m_requestedSize)
            m_scaler.requestSize(pixels);
        m_requestedSize = pixels;
        auto kept = m_kept.find(place, pixels);
        // A newer place the engine is asked for only when it was not kept;
        // what the engine still gives for an earlier one does not show.
        if (!kept && (place != m_place || !pane.isVisible() || m_shownKept))
            m_engine.show(place);
        m_shownKept = kept;
        pane.setKept(std::move(kept));
    }
    m_place = place;
    pane.setContent(picture, QString::fromStdString(caption));
    const QPoint pointer = barWidget->mapTo(&window, QPoint(x, 0));
    const int left =
        std::clamp(pointer.x() - pane.width() / 2, 0, std::max(0, window.width() - pane.width()));
    const int top = std::max(0, pointer.y() - kAboveBar - pane.height());
    pane.move(left, top);
    pane.show();
    pane.raise();
}

void SeekPreview::dismiss()
{
    if (m_pane)
        m_pane->hide();
}

bool SeekPreview::visible() const
{
    return m_pane && m_pane->isVisible();
}

QRect SeekPreview::geometry() const
{
    return m_pane ? m_pane->geometry() : QRect();
}

std::string SeekPreview::caption() const
{
    return m_pane ? m_pane->caption().toStdString() : std::string();
}

QImage SeekPreview::picture()
{
    if (m_shownKept)
        return m_shownKept->image;
    QImage image;
    m_scaler.withPicture([&](const PictureScaler::Picture& shown) { image = shown.image.copy(); });
    return image;
}

std::shared_ptr<const VideoFrame> SeekPreview::pictureFrame()
{
    if (m_shownKept)
        return m_shownKept->frame;
    std::shared_ptr<const VideoFrame> frame;
    m_scaler.withPicture([&](const PictureScaler::Picture& shown) { frame = shown.frame; });
    return frame;
}

bool SeekPreview::isFrameAt(const VideoFrame& frame, Milliseconds place)
{
    return PreviewCache::shows(frame, place);
}

} // namespace tarnview::media
