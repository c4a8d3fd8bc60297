// tarnview-stretch-bench: time-stretches made signals at several speeds with
// librubberband (both engines, as Tarnview drives it) and with libavfilter's
// atempo, and prints for each what a listener would judge:
//
//   pitch_hz     the strongest line of the output (440 for the tone, 150 for
//                the voice's fundamental): the pitch must stay
//   pace         output length against the input's over the speed: 1 is exact
//   artefact_db  energy away from the signal's own lines (440 Hz, or the
//                multiples of 150 Hz), against all of it; the unstretched
//                signal gives the floor, a good stretcher stays near it
//   cpu_percent  of one core while playing in real time at that speed
//
// The signals, 6 s at 48 kHz mono: a 440 Hz tone, and a voice-like one
// (150 Hz with harmonics shaped by two formants, in syllables of 4 Hz with
// pauses and noise bursts between them, as consonants). Input goes in pieces
// of 1024 frames, as decoded sound does.
//
//   tarnview-stretch-bench [SPEED...]     (default: 0.5 1.5 2)

#include "media/audio/TimeStretcher.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/tx.h>
}

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using tarnview::media::TimeStretcher;

namespace {

constexpr int kRate = 48000;
constexpr double kSeconds = 6.0;
constexpr std::size_t kPiece = 1024;

using Signal = std::vector<float>;
using Stretch = std::function<Signal(const Signal&, double speed)>;

Signal tone()
{
    Signal out(static_cast<std::size_t>(kSeconds * kRate));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / kRate));
    return out;
}

Signal voice()
{
    Signal out(static_cast<std::size_t>(kSeconds * kRate));
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double syllable = std::fmod(t, 0.25);
        double sample = 0;
        if (syllable < 0.18) {
            // Formants near 700 Hz and 1200 Hz, as an open vowel.
            for (int harmonic = 1; harmonic * 150 < 4000; ++harmonic) {
                const double f = harmonic * 150.0;
                const double weight = std::exp(-std::pow((f - 700) / 250, 2)) +
                                      0.6 * std::exp(-std::pow((f - 1200) / 300, 2)) +
                                      0.05 / harmonic;
                sample += weight * std::sin(2 * std::numbers::pi * f * t);
            }
            sample *= 0.3 * std::sin(std::numbers::pi * syllable / 0.18);
        } else if (syllable > 0.21 && syllable < 0.235) {
            sample = noise(random);
        }
        out[i] = static_cast<float>(sample);
    }
    return out;
}

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Stretch rubberband(TimeStretcher::Engine engine)
{
    return [engine](const Signal& in, double speed) {
        TimeStretcher stretcher(1, kRate, speed, engine);
        Signal out;
        for (std::size_t at = 0; at < in.size(); at += kPiece)
            stretcher.process(in.data() + at, std::min(kPiece, in.size() - at), out);
        stretcher.finish(out);
        return out;
    };
}

// atempo takes 0.5 to 100 in one filter: below 0.5, a chain.
std::string atempoChain(double speed)
{
    std::string chain;
    while (speed < 0.5) {
        chain += "atempo=0.5,";
        speed /= 0.5;
    }
    return chain + "atempo=" + std::to_string(speed);
}

Signal atempo(const Signal& in, double speed)
{
    AVFilterGraph* graph = avfilter_graph_alloc();
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    const std::string sourceArguments =
        "sample_rate=" + std::to_string(kRate) + ":sample_fmt=flt:channel_layout=mono";
    avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "in",
                                 sourceArguments.c_str(), nullptr, graph);
    avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                 nullptr, graph);
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    const std::string chain = atempoChain(speed);
    Signal out;
    if (avfilter_graph_parse_ptr(graph, chain.c_str(), &inputs, &outputs, nullptr) < 0 ||
        avfilter_graph_config(graph, nullptr) < 0) {
        std::fprintf(stderr, "tarnview-stretch-bench: cannot set up %s\n", chain.c_str());
        avfilter_graph_free(&graph);
        return out;
    }
    AVFrame* frame = av_frame_alloc();
    const auto drain = [&] {
        while (av_buffersink_get_frame(sink, frame) >= 0) {
            const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
            out.insert(out.end(), samples, samples + frame->nb_samples);
            av_frame_unref(frame);
        }
    };
    for (std::size_t at = 0; at < in.size(); at += kPiece) {
        frame->format = AV_SAMPLE_FMT_FLT;
        frame->sample_rate = kRate;
        av_channel_layout_default(&frame->ch_layout, 1);
        frame->nb_samples = static_cast<int>(std::min(kPiece, in.size() - at));
        frame->pts = static_cast<int64_t>(at);
        av_frame_get_buffer(frame, 0);
        std::copy_n(in.data() + at, frame->nb_samples, reinterpret_cast<float*>(frame->data[0]));
        // Takes the frame's data and leaves it blank.
        if (av_buffersrc_add_frame(source, frame) < 0)
            break;
        drain();
    }
    if (av_buffersrc_add_frame(source, nullptr) >= 0)
        drain();
    av_frame_free(&frame);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    avfilter_graph_free(&graph);
    return out;
}

// Power spectrum of the middle 2^18 samples (5.5 s at 48 kHz, 0.18 Hz a bin),
// Hann-windowed; shorter signals are padded.
std::vector<double> spectrum(const Signal& signal)
{
    constexpr int kSize = 1 << 18;
    AVTXContext* tx = nullptr;
    av_tx_fn transform = nullptr;
    const float scale = 1.0f;
    av_tx_init(&tx, &transform, AV_TX_FLOAT_RDFT, 0, kSize, &scale, 0);
    std::vector<float> in(kSize, 0.0f);
    const std::size_t used = std::min<std::size_t>(kSize, signal.size());
    const std::size_t offset = (signal.size() - used) / 2;
    for (std::size_t i = 0; i < used; ++i)
        in[i] = signal[offset + i] *
                static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / used));
    std::vector<AVComplexFloat> out(kSize / 2 + 1);
    transform(tx, out.data(), in.data(), sizeof(float));
    av_tx_uninit(&tx);
    std::vector<double> power(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        power[i] = double{out[i].re} * out[i].re + double{out[i].im} * out[i].im;
    return power;
}

double binHz()
{
    return static_cast<double>(kRate) / (1 << 18);
}

// The strongest line between |low| and |high|, placed between bins.
double peakHz(const std::vector<double>& power, double low, double high)
{
    std::size_t best = static_cast<std::size_t>(low / binHz());
    for (std::size_t i = best; i < static_cast<std::size_t>(high / binHz()); ++i)
        if (power[i] > power[best])
            best = i;
    const double a = std::log(power[best - 1] + 1e-30), b = std::log(power[best] + 1e-30),
                 c = std::log(power[best + 1] + 1e-30);
    return (static_cast<double>(best) + 0.5 * (a - c) / (a - 2 * b + c)) * binHz();
}

// Energy more than 15 Hz from every multiple of |line| (up to 8 kHz), in dB
// against all of it: noise, smearing and beating a stretcher adds.
double artefactDb(const std::vector<double>& power, double line, bool harmonics)
{
    double total = 0, away = 0;
    for (std::size_t i = 1; i < power.size() && i * binHz() < 8000; ++i) {
        const double f = static_cast<double>(i) * binHz();
        const double nearest = harmonics ? std::max(1.0, std::round(f / line)) * line : line;
        total += power[i];
        if (std::abs(f - nearest) > 15)
            away += power[i];
    }
    return 10 * std::log10(away / total + 1e-12);
}

struct SignalCase {
    const char* name;
    Signal samples;
    double line;
    bool harmonics;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<double> speeds;
    for (int i = 1; i < argc; ++i)
        speeds.push_back(std::stod(argv[i]));
    if (speeds.empty())
        speeds = {0.5, 1.5, 2.0};
    const std::vector<std::pair<const char*, Stretch>> stretchers = {
        {"rubberband-r2", rubberband(TimeStretcher::Engine::Faster)},
        {"rubberband-r3", rubberband(TimeStretcher::Engine::Finer)},
        {"atempo", atempo},
    };
    const SignalCase signals[] = {{"tone", tone(), 440.0, false}, {"voice", voice(), 150.0, true}};
    for (const auto& signal : signals) {
        const auto floor = spectrum(signal.samples);
        std::printf("%s unstretched pitch_hz=%.2f artefact_db=%.1f\n", signal.name,
                    peakHz(floor, signal.line - 50, signal.line + 50),
                    artefactDb(floor, signal.line, signal.harmonics));
        for (const double speed : speeds) {
            for (const auto& [name, stretch] : stretchers) {
                const double began = cpuSeconds();
                const Signal out = stretch(signal.samples, speed);
                const double cpu = cpuSeconds() - began;
                const double playing = static_cast<double>(out.size()) / kRate;
                const auto power = spectrum(out);
                std::printf(
                    "%s speed=%.2f %s pitch_hz=%.2f pace=%.4f artefact_db=%.1f "
                    "cpu_percent=%.2f\n",
                    signal.name, speed, name, peakHz(power, signal.line - 50, signal.line + 50),
                    static_cast<double>(signal.samples.size()) / speed /
                        static_cast<double>(out.size()),
                    artefactDb(power, signal.line, signal.harmonics), 100.0 * cpu / playing);
            }
        }
    }
    return 0;
}
