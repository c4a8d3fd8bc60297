// Times the preview over the seek bar in process, as the player runs it: a
// SeekPreview over a seek bar on Qt's offscreen platform, each hover timed
// from the request to the moment its exact frame is scaled and ready to draw.
//
//   tarnview-preview-bench latency FILE PLACE_MS...
//     one line a place: "place PLACE_MS first_ms FIRST exact_ms EXACT"
//     (first: the first new picture, such as the keyframe; exact: the frame there)
//   tarnview-preview-bench load FILE SECONDS EVERY_MS
//     plays FILE silently on its own engine for SECONDS without hovering, then
//     as long again with a hover at a new random place every EVERY_MS, and prints
//     "cpu_plain PERCENT cpu_hovering PERCENT rss_plain_mb MB rss_hovering_mb MB"
//     (CPU of the whole process, in percent of one core; peak resident memory)

#include "media/SeekPreview.h"
#include "media/device/VideoFrame.h"
#include "media/engine/Engine.h"
#include "ui/TForm.h"
#include "ui/TTrackBar.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include <sys/resource.h>

using namespace tarnview::media;
using Clock = std::chrono::steady_clock;

namespace {

class Quiet final : public DeviceListener {
public:
    void deviceReachedEnd() override {}
    void deviceFailed(MediaError error) override
    {
        std::fprintf(stderr, "%s\n", error.text().c_str());
    }
};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A seek bar near the bottom of a 960x540 window, with room for the preview above.
struct Bar {
    TForm form{nullptr};
    TTrackBar* bar = new TTrackBar(&form);
    Bar()
    {
        form.SetClientWidth(960);
        form.SetClientHeight(540);
        bar->SetBounds(40, 500, 880, 30);
        form.Show();
    }
};

std::shared_ptr<const VideoFrame> pictureAt(SeekPreview& preview, Milliseconds place)
{
    const auto frame = preview.pictureFrame();
    return frame && SeekPreview::isFrameAt(*frame, place) ? frame : nullptr;
}

int latency(const char* file, int count, char** places)
{
    Quiet quiet;
    auto opened = Engine::open(file, quiet, DeviceOptions{.picturesOnly = true});
    if (auto* error = std::get_if<MediaError>(&opened)) {
        std::fprintf(stderr, "%s\n", error->text().c_str());
        return 1;
    }
    const VideoSize size = std::get<std::unique_ptr<MediaDevice>>(opened)->naturalSize();
    std::get<std::unique_ptr<MediaDevice>>(opened).reset(); // only the preview's engine runs
    Bar bar;
    SeekPreview preview;
    preview.setFile(file, size);
    // An untimed first hover: opening the second engine is not a hover's cost.
    // Its picture is the first frame, which may start after 0.
    preview.showAt(*bar.bar, Milliseconds{0}, 100, "");
    while (!preview.pictureFrame())
        QApplication::processEvents();
    for (int i = 0; i < count; ++i) {
        const Milliseconds place{std::stoll(places[i])};
        const auto before = preview.pictureFrame();
        const auto start = Clock::now();
        preview.showAt(*bar.bar, place, 100 + i % 600, "");
        double first = -1;
        // Polled rather than waited for: each time is taken when the picture
        // is ready to draw, not when a waiting GUI thread would wake.
        while (!pictureAt(preview, place)) {
            QApplication::processEvents();
            if (first < 0 && preview.pictureFrame() != before)
                first = millisecondsSince(start);
        }
        const double exact = millisecondsSince(start);
        std::printf("place %lld first_ms %.1f exact_ms %.1f\n",
                    static_cast<long long>(place.count()), first < 0 ? exact : first, exact);
        std::fflush(stdout);
    }
    return 0;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](timeval t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:"))
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Runs the event loop for |seconds|, hovering every |every| when asked, and
// gives the CPU share and the peak resident memory seen meanwhile. The loop
// waits for events as the player's does: a loop that polls would cost a core.
std::pair<double, double> run(double seconds, SeekPreview* preview, Bar& bar, Milliseconds length,
                              Milliseconds every)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<long long> places(0, length.count());
    const double cpuStart = cpuSeconds();
    double peak = 0;
    QEventLoop loop;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { peak = std::max(peak, residentMegabytes()); });
    sampler.start(10);
    QTimer hovers;
    const auto hover = [&] { preview->showAt(*bar.bar, Milliseconds{places(random)}, 300, ""); };
    if (preview) {
        QObject::connect(&hovers, &QTimer::timeout, hover);
        hovers.setTimerType(Qt::PreciseTimer);
        hovers.start(static_cast<int>(every.count()));
        hover();
    }
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
    return {100.0 * (cpuSeconds() - cpuStart) / seconds, peak};
}

int load(const char* file, double seconds, Milliseconds every)
{
    Quiet quiet;
    auto opened = Engine::open(file, quiet, DeviceOptions{.silentAudio = true});
    if (auto* error = std::get_if<MediaError>(&opened)) {
        std::fprintf(stderr, "%s\n", error->text().c_str());
        return 1;
    }
    auto& device = *std::get<std::unique_ptr<MediaDevice>>(opened);
    Bar bar;
    device.play(); // twice SECONDS must fit in the film, which plays all along
    const auto [cpuPlain, rssPlain] = run(seconds, nullptr, bar, device.length(), every);
    SeekPreview preview;
    preview.setFile(file, device.naturalSize());
    const auto [cpuHovering, rssHovering] = run(seconds, &preview, bar, device.length(), every);
    std::printf("cpu_plain %.1f cpu_hovering %.1f rss_plain_mb %.1f rss_hovering_mb %.1f\n",
                cpuPlain, cpuHovering, rssPlain, rssHovering);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "latency" && argc > 3)
        return latency(argv[2], argc - 3, argv + 3);
    if (mode == "load" && argc == 5)
        return load(argv[2], std::stod(argv[3]), Milliseconds{std::stoll(argv[4])});
    std::fprintf(stderr, "usage: tarnview-preview-bench latency FILE PLACE_MS...\n"
                         "       tarnview-preview-bench load FILE SECONDS EVERY_MS\n");
    return 2;
}
