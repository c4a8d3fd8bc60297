// tarnview-stretch-bench: time-stretches made signals at several speeds with
// librubberband (its two engines, and the finer one with its short window)
// and with libavfilter's atempo (Tarnview's TimeStretcher), and prints for
// each what a listener would judge:
//
//   pitch_hz     the strongest line of the output (440 for the tone, 150 for
//                the voice's fundamental): the pitch must stay
//   pace         output length against the input's over the speed: 1 is exact
//   artefact_db  energy away from the signal's own lines (440 Hz, or the
//                multiples of 150 Hz), against all of it; the unstretched
//                signal gives the floor, a good stretcher stays near it
//   cpu_percent  of one core while playing in real time at that speed
//   onset_lag_ms where a tone that starts at 1 s starts in the output, in
//                media time: what would stand between sound and picture
//
// The signals, 6 s at 48 kHz mono: a 440 Hz tone, and a voice-like one
// (150 Hz with harmonics shaped by two formants, in syllables of 4 Hz with
// pauses and noise bursts between them, as consonants). Input goes in pieces
// of 1024 frames, as decoded sound does.
//
//   tarnview-stretch-bench [SPEED...]     (default: 0.5 1.5 2)

#include "media/audio/TimeStretcher.h"

#include <rubberband/rubberband-c.h>

extern "C" {
#include <libavutil/mem.h>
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

// librubberband's real-time mode as a player would drive it: its start pad
// fed first and its start delay cut from what it gives.
Stretch rubberband(RubberBandOptions engine)
{
    return [engine](const Signal& in, double speed) {
        RubberBandState state = rubberband_new(
            kRate, 1, RubberBandOptionProcessRealTime | RubberBandOptionThreadingNever | engine,
            1.0 / speed, 1.0);
        rubberband_set_max_process_size(state, kPiece);
        Signal out;
        std::size_t toCut = rubberband_get_start_delay(state);
        std::vector<float> block(kPiece);
        const auto retrieve = [&] {
            for (int available; (available = rubberband_available(state)) > 0;) {
                block.resize(static_cast<std::size_t>(available));
                float* planes[] = {block.data()};
                const std::size_t got =
                    rubberband_retrieve(state, planes, static_cast<unsigned>(available));
                const std::size_t cut = std::min(toCut, got);
                toCut -= cut;
                out.insert(out.end(), block.begin() + static_cast<std::ptrdiff_t>(cut),
                           block.begin() + static_cast<std::ptrdiff_t>(got));
            }
        };
        const Signal pad(rubberband_get_preferred_start_pad(state), 0.0f);
        for (std::size_t at = 0; at < pad.size(); at += kPiece) {
            const float* planes[] = {pad.data() + at};
            rubberband_process(state, planes,
                               static_cast<unsigned>(std::min(kPiece, pad.size() - at)), 0);
            retrieve();
        }
        for (std::size_t at = 0; at < in.size(); at += kPiece) {
            const float* planes[] = {in.data() + at};
            const std::size_t frames = std::min(kPiece, in.size() - at);
            rubberband_process(state, planes, static_cast<unsigned>(frames), 0);
            retrieve();
        }
        const float* none[] = {in.data()};
        rubberband_process(state, none, 0, 1);
        retrieve();
        rubberband_delete(state);
        return out;
    };
}

// Tarnview's own, over libavfilter's atempo.
Signal atempo(const Signal& in, double speed)
{
    TimeStretcher stretcher(1, kRate, speed);
    Signal out;
    for (std::size_t at = 0; at < in.size(); at += kPiece)
        stretcher.process(in.data() + at, std::min(kPiece, in.size() - at), out);
    stretcher.finish(out);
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
    if (av_tx_init(&tx, &transform, AV_TX_FLOAT_RDFT, 0, kSize, &scale, 0) < 0)
        return std::vector<double>(kSize / 2 + 1, 0.0);
    // The transform's SIMD wants the library's alignment.
    auto* in = static_cast<float*>(av_calloc(kSize + 2, sizeof(float)));
    auto* out = static_cast<AVComplexFloat*>(av_calloc(kSize / 2 + 1, sizeof(AVComplexFloat)));
    const std::size_t used = std::min<std::size_t>(kSize, signal.size());
    const std::size_t offset = (signal.size() - used) / 2;
    for (std::size_t i = 0; i < used; ++i)
        in[i] = signal[offset + i] *
                static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / used));
    transform(tx, out, in, sizeof(AVComplexFloat));
    std::vector<double> power(kSize / 2 + 1);
    for (std::size_t i = 0; i < power.size(); ++i)
        power[i] = double{out[i].re} * out[i].re + double{out[i].im} * out[i].im;
    av_free(in);
    av_free(out);
    av_tx_uninit(&tx);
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

// Where a tone that starts at 1 s of the input starts in the output, in
// media time (output time times the speed) less 1 s: what a stretcher's
// delay would put between sound and picture.
double onsetLagMs(const Stretch& stretch, double speed)
{
    Signal in = tone();
    std::fill(in.begin(), in.begin() + kRate, 0.0f);
    const Signal out = stretch(in, speed);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (std::abs(out[i]) > 0.1f)
            return (static_cast<double>(i) / kRate * speed - 1.0) * 1000.0;
    return NAN;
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
        {"rubberband-r2", rubberband(RubberBandOptionEngineFaster)},
        {"rubberband-r3", rubberband(RubberBandOptionEngineFiner)},
        {"rubberband-r3-short",
         rubberband(RubberBandOptionEngineFiner | RubberBandOptionWindowShort)},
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
                std::printf("%s speed=%.2f %s pitch_hz=%.2f pace=%.4f artefact_db=%.1f "
                            "cpu_percent=%.2f onset_lag_ms=%.1f\n",
                            signal.name, speed, name,
                            peakHz(power, signal.line - 50, signal.line + 50),
                            static_cast<double>(signal.samples.size()) / speed /
                                static_cast<double>(out.size()),
                            artefactDb(power, signal.line, signal.harmonics), 100.0 * cpu / playing,
                            onsetLagMs(stretch, speed));
            }
        }
    }
    return 0;
}
