#pragma once

#include "media/GuiCallQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

class QImage;

namespace tarnview::media {
class SubtitleSource;
struct VideoFrame;
} // namespace tarnview::media

// "film 0-12-03.450.png": the media's name without its extension, then the
// frame's time as hours-minutes-seconds.milliseconds, with no character that
// file managers or other systems' shares refuse (: / \ * ? " < > | and
// control characters become "_").
std::string ScreenshotName(const std::string& mediaPath, std::chrono::microseconds time);

// The user's pictures folder: what `xdg-user-dir PICTURES` names, unless it
// names nothing but the home folder (no pictures folder set); else
// ~/Pictures. Empty when there is no home folder either.
std::filesystem::path PicturesFolder();

// Writes |image| as PNG into |folder| (made when missing) under |name|, or
// "NAME (2).png" and on when that is taken, whole or not at all. The text
// to show: "Screenshot: NAME.png", or why nothing was written.
std::string SaveScreenshot(const QImage& image, const std::filesystem::path& folder,
                           const std::string& name);

// `s` and `S`: the picture on screen saved as PNG into the user's pictures
// folder at the video's display size. The still is made (FrameSnapshot)
// and written on a thread of its own, in the order asked; the text saying
// what happened reaches |report| on the GUI thread.
class Screenshots {
public:
    using Report = std::function<void(const std::string& text)>;

    explicit Screenshots(Report report);
    ~Screenshots(); // waits for the one under way
    Screenshots(const Screenshots&) = delete;
    Screenshots& operator=(const Screenshots&) = delete;

    // GUI thread. |subtitles|: those to draw over it, nullptr for none.
    void Take(std::shared_ptr<const tarnview::media::VideoFrame> frame,
              std::shared_ptr<tarnview::media::SubtitleSource> subtitles,
              const std::string& mediaPath);

private:
    struct Shot {
        std::shared_ptr<const tarnview::media::VideoFrame> frame;
        std::shared_ptr<tarnview::media::SubtitleSource> subtitles;
        std::string mediaPath;
    };
    void run(const std::stop_token& stop);

    Report m_report;
    tarnview::media::GuiCallQueue m_gui;
    std::mutex m_mutex; // leaf lock
    std::condition_variable_any m_wake;
    std::deque<Shot> m_shots; // guarded by m_mutex
    std::jthread m_worker;    // declared last: stopped and joined first
};
