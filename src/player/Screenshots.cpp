/*
 * Saves video frames as PNG files in the user's pictures folder without holding up the caller.
 * Take queues a frame under m_mutex and wakes the worker thread, where run converts it, builds a
 * name from the media path and the frame's time, and writes the file. The outcome, success or
 * failure, is one line of text handed to m_report through m_gui.
 */
#include "player/Screenshots.h"

#include "media/device/VideoFrame.h"
#include "media/video/FrameSnapshot.h"
#include "rtl/XdgFolders.h"

#include <QImage>
#include <QProcess>
#include <QSaveFile>

#include <cstdio>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view kRefused = ":/\\*?\"<>|";
constexpr int kMaxNumbered = 999;

} // namespace

std::string ScreenshotName(const std::string& mediaPath, std::chrono::microseconds time)
{
    // The last part of a path or a web address, without its extension.
    std::string name = mediaPath.substr(mediaPath.find_last_of('/') + 1);
    // Only the last extension goes: "film.part1.mkv" gives "film.part1". A dot in first place is
    // no extension, so ".clip" stays whole and becomes "screenshot.clip" below.
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    // The cast keeps the bytes of UTF-8 letters, which are negative where char is signed and would
    // otherwise pass for control characters.
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || kRefused.find(c) != std::string_view::npos)
            c = '_';
    }
    if (name.empty() || name.front() == '.')
        name.insert(0, "screenshot");
    // 3723456789 µs is 3723456 ms and gives " 1-02-03.456.png"; dashes stand in for the colons
    // that kRefused bars.
    const long long milliseconds = std::max<long long>(0, time.count() / 1000);
    const long long seconds = milliseconds / 1000;
    // Formatted in a buffer: GCC 12 at -O3 misreads a chain of string
    // additions here as an overlapping copy (-Wrestrict).
    char timeText[40];
    std::snprintf(timeText, sizeof timeText, " %lld-%02lld-%02lld.%03lld.png", seconds / 3600,
                  seconds / 60 % 60, seconds % 60, milliseconds % 1000);
    return name + timeText;
}

std::filesystem::path PicturesFolder()
{
    const auto home = XdgFolders::home();
    const auto* homePath = std::get_if<std::filesystem::path>(&home);
    QProcess ask;
    ask.start("xdg-user-dir", {"PICTURES"});
    if (ask.waitForFinished(2000) && ask.exitStatus() == QProcess::NormalExit &&
        ask.exitCode() == 0) {
        const std::filesystem::path named = ask.readAllStandardOutput().trimmed().toStdString();
        // xdg-user-dir prints the home folder when no pictures folder is configured, so that
        // answer counts as none.
        const bool justHome = homePath && named.lexically_normal() == homePath->lexically_normal();
        if (named.is_absolute() && !justHome)
            return named;
    }
    // An empty path means no home folder is known; SaveScreenshot turns it into a message.
    return homePath ? *homePath / "Pictures" : std::filesystem::path();
}

std::string SaveScreenshot(const QImage& image, const std::filesystem::path& folder,
                           const std::string& name)
{
    const std::string cannot = "Cannot save the screenshot in " + folder.string() + ": ";
    if (folder.empty())
        return "Cannot save the screenshot: there is no home folder";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return cannot + error.message();
    // The name must end in ".png", as ScreenshotName makes it.
    const std::string stem = name.substr(0, name.size() - 4); // without ".png"
    std::string chosen = name;
    // A taken "a.png" leads to "a (2).png", then "a (3).png", up to 999. If the check itself
    // fails, exists returns false and opening the file reports the trouble.
    for (int number = 2; std::filesystem::exists(folder / chosen, error); ++number) {
        if (number > kMaxNumbered)
            return cannot + "too many screenshots of this frame";
        chosen = stem + " (" + std::to_string(number) + ").png";
    }
    // QSaveFile puts the file under its final name only at commit, so a failed write leaves no
    // partial picture there.
    QSaveFile file(QString::fromStdString((folder / chosen).string()));
    if (!file.open(QIODevice::WriteOnly))
        return cannot + file.errorString().toStdString();
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return cannot + "the picture could not be written as PNG";
    }
    if (!file.commit())
        return cannot + file.errorString().toStdString();
    return "Screenshot: " + chosen;
}

// The thread may enter run at once, so the members run uses must be initialised before m_worker.
Screenshots::Screenshots(Report report)
    : m_report(std::move(report)), m_worker([this](std::stop_token stop) { run(stop); })
{
}

Screenshots::~Screenshots()
{
    m_worker.request_stop();
    m_wake.notify_all();
}

void Screenshots::Take(std::shared_ptr<const tarnview::media::VideoFrame> frame,
                       std::shared_ptr<tarnview::media::SubtitleSource> subtitles,
                       const std::string& mediaPath)
{
    {
        const std::lock_guard lock(m_mutex);
        m_shots.push_back({std::move(frame), std::move(subtitles), mediaPath});
    }
    m_wake.notify_all();
}

void Screenshots::run(const std::stop_token& stop)
{
    for (;;) {
        Shot shot;
        {
            std::unique_lock lock(m_mutex);
            // After a stop request the wait still returns true while shots are queued, so those
            // are saved before the thread ends.
            if (!m_wake.wait(lock, stop, [this] { return !m_shots.empty(); }))
                return;
            // Moved out so that the slow conversion and writing run without the lock and Take need
            // not wait for them.
            shot = std::move(m_shots.front());
            m_shots.pop_front();
        }
        const QImage image = tarnview::media::snapshotOf(shot.frame, shot.subtitles.get());
        const std::string text =
            image.isNull() ? "Cannot save the screenshot: the picture cannot be converted"
                           : SaveScreenshot(image, PicturesFolder(),
                                            ScreenshotName(shot.mediaPath, shot.frame->time));
        m_gui.post([this, text] { m_report(text); });
    }
}
