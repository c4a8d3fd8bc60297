#pragma once

#include "media/GuiCallQueue.h"
#include "media/PreviewCache.h"
#include "media/PreviewEngine.h"
#include "media/device/MediaDevice.h"
#include "media/video/PictureScaler.h"

#include <QImage>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

class TTrackBar;

namespace tarnview::media {

class PreviewPane;
struct VideoFrame;

// The preview over a seek bar: while the pointer rests over the bar, a small
// picture of the exact frame at the place under it (a sixth of the window's
// width, at least 160 pixels, in the picture's shape) with a caption (its
// time and chapter) just above the bar, following the pointer. The pictures
// come from an opening of the file of its own (PreviewEngine) and are scaled
// on a worker (PictureScaler); the GUI thread only asks and draws. The
// pictures finished of late are kept (PreviewCache): a place whose frame is
// among them shows at once, and nothing is decoded for it. It shows over
// whichever bar asks, in that bar's window (the main window, full screen).
class SeekPreview {
public:
    static constexpr int kMinimumWidth = 160;
    static constexpr int kWindowFraction = 6;

    SeekPreview();
    ~SeekPreview();
    SeekPreview(const SeekPreview&) = delete;
    SeekPreview& operator=(const SeekPreview&) = delete;

    // GUI thread. The file whose pictures show, with its display size; an
    // empty path (media without video, MIDI, web addresses) shows the
    // caption alone.
    void setFile(const std::filesystem::path& path, VideoSize displaySize);
    // GUI thread: the frame at |place| with |caption| under it, just above
    // |bar| and centred on the bar's client |x| as far as the window allows.
    void showAt(TTrackBar& bar, Milliseconds place, int x, const std::string& caption);
    // GUI thread: gone until the next showAt.
    void dismiss();

    // What shows, for tests and benchmarks (GUI thread).
    bool visible() const;
    QRect geometry() const; // in the window's client coordinates
    std::string caption() const;
    Milliseconds place() const { return m_place; }
    // The newest finished picture and the frame it shows; null before one.
    QImage picture();
    std::shared_ptr<const VideoFrame> pictureFrame();
    // Whether |frame| is the one on screen at |place|.
    static bool isFrameAt(const VideoFrame& frame, Milliseconds place);

private:
    // Takes the engine's pictures on its threads, straight to the worker,
    // each marked with the open it comes from (fileOf).
    class Sink final : public VideoSink {
    public:
        Sink(PictureScaler& scaler, const PreviewEngine& engine)
            : m_scaler(scaler), m_engine(engine)
        {
        }
        void showFrame(std::shared_ptr<const VideoFrame> frame) override;

    private:
        PictureScaler& m_scaler;
        const PreviewEngine& m_engine;
    };
    // Keeps a frame alive as the owner of the pointer handed on, and tells
    // which open of the engine gave it.
    struct FileMark {
        std::shared_ptr<const VideoFrame> frame;
        std::uint64_t file = 0;
        void operator()(const VideoFrame*) { frame.reset(); }
    };
    static std::uint64_t fileOf(const std::shared_ptr<const VideoFrame>& frame);

    PreviewPane& paneIn(QWidget& window);
    QSize pictureSize(QWidget& window) const;
    // The worker's picture just finished, with its frame; none after a failure.
    std::pair<std::shared_ptr<const VideoFrame>, QImage> finishedPicture();

    GuiCallQueue m_gui;           // the worker's notices of finished pictures
    QPointer<PreviewPane> m_pane; // a child of the window it shows in, which may delete it
    bool m_hasPictures = false;
    VideoSize m_shape;
    Milliseconds m_place{};
    std::uint64_t m_file = 0; // the engine's open of the file set last
    QSize m_requestedSize;    // of the scaler, in device pixels
    // About 140 pictures of 160x90, or 36 of a full-screen 1920x1080 window's.
    PreviewCache m_kept{8 * 1024 * 1024};
    std::optional<PreviewCache::Kept> m_shownKept; // what shows, when it was kept
    PictureScaler m_scaler;
    Sink m_sink{m_scaler, m_engine}; // used by the engine's threads only
    PreviewEngine m_engine{m_sink};  // declared last: its threads use the rest
};

} // namespace tarnview::media
