/*
 * Builds the clips and subtitle files that subtitle tests play. The same two events are written as
 * SubRip, ASS or WebVTT text, or encoded as DVD bitmaps, and saved in the shared media folder.
 * That file's path then goes into a list of ffmpeg arguments, which makeMedia() turns into a clip
 * with a generated picture. Shared files are finished under a name holding the process id and then
 * renamed, as several test processes may use the folder at once. Files that belong to one test go
 * into a ScratchFolder, which is deleted with its object.
 */
#include "SubtitleMedia.h"

#include "TestMedia.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <unistd.h>

namespace tarnview::media::test {

namespace {

// The clip's picture, the subtitles from |subtitles|, encoded as |codec|.
std::vector<std::string> clipArguments(const std::filesystem::path& subtitles,
                                       const std::string& codec, bool isDefault)
{
    // Input 0 is the generated picture and input 1 the subtitle file, so the maps depend on this
    // order. The disposition "0" clears the default flag explicitly instead of leaving the choice
    // to ffmpeg.
    return {"-f",
            "lavfi",
            "-i",
            "testsrc2=size=320x240:rate=25:duration=3",
            "-i",
            subtitles.string(),
            "-map",
            "0:v",
            "-map",
            "1:s",
            "-c:v",
            "libx264",
            "-g",
            "25",
            "-pix_fmt",
            "yuv420p",
            "-c:s",
            codec,
            "-disposition:s:0",
            isDefault ? "default" : "0"};
}

// Encodes a white bar of 120 by 16 pixels at (100, 200) on a 320 by 240
// canvas for each event, into a Matroska file of one DVD subtitle stream.
bool writeDvdSubtitles(const std::filesystem::path& path)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
    AVCodecContext* encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!encoder)
        return false;
    encoder->width = 320;
    encoder->height = 240;
    encoder->time_base = {1, 1000};
    AVFormatContext* output = nullptr;
    // From here on each step runs only if those before it succeeded, and control still reaches the
    // cleanup at the end. The encoder is opened before its parameters are copied to the stream,
    // because opening can fill in the extradata they include.
    bool written = avcodec_open2(encoder, codec, nullptr) >= 0 &&
                   avformat_alloc_output_context2(&output, nullptr, "matroska", path.c_str()) >= 0;
    AVStream* stream = written ? avformat_new_stream(output, nullptr) : nullptr;
    written = stream && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0 &&
              avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    if (written) {
        // This is a request: writing the header may settle on another time base, which is why
        // packets are rescaled below.
        stream->time_base = {1, 1000};
        written = avformat_write_header(output, nullptr) >= 0;
    }
    constexpr int kWidth = 120;
    constexpr int kHeight = 16;
    // Every pixel has index 1, the opaque white of the palette. Palette entries are alpha, red,
    // green, blue from the highest byte down, so index 0 is fully transparent.
    std::vector<std::uint8_t> indexes(kWidth * kHeight, 1);
    std::uint32_t palette[4] = {0x00000000, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
    AVSubtitleRect rect{};
    rect.type = SUBTITLE_BITMAP;
    rect.x = 100;
    rect.y = 200;
    rect.w = kWidth;
    rect.h = kHeight;
    rect.nb_colors = 4;
    // The rectangle borrows the vector and the palette array, so avsubtitle_free() must not be
    // used on a subtitle that holds it.
    rect.data[0] = indexes.data();
    rect.linesize[0] = kWidth;
    rect.data[1] = reinterpret_cast<std::uint8_t*>(palette);
    AVSubtitleRect* rects[] = {&rect};
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (const SubtitleSpan& event : {kFirstEvent, kSecondEvent}) {
        if (!written)
            break;
        // Both ends are cut to milliseconds first, so the subtitle and its packet carry the same
        // times.
        const auto start = std::chrono::duration_cast<std::chrono::milliseconds>(event.start);
        const auto end = std::chrono::duration_cast<std::chrono::milliseconds>(event.end);
        AVSubtitle subtitle{};
        subtitle.pts = std::chrono::duration_cast<std::chrono::microseconds>(start).count();
        // pts counts microseconds, while the display time counts milliseconds from pts. An event
        // from 500 to 1200 ms has a pts of 500000 and a display time of 700.
        subtitle.end_display_time = static_cast<std::uint32_t>((end - start).count());
        subtitle.num_rects = 1;
        subtitle.rects = rects;
        const int size = avcodec_encode_subtitle(encoder, buffer.data(),
                                                 static_cast<int>(buffer.size()), &subtitle);
        AVPacket* packet = av_packet_alloc();
        // The encoder returns a negative size on failure. The packet gets memory of its own
        // because |buffer| is reused for the next event.
        written = size > 0 && packet && av_new_packet(packet, size) >= 0;
        if (written) {
            std::copy_n(buffer.data(), size, packet->data);
            packet->pts = packet->dts = start.count();
            packet->duration = (end - start).count();
            packet->stream_index = 0;
            av_packet_rescale_ts(packet, {1, 1000}, stream->time_base);
            written = av_interleaved_write_frame(output, packet) >= 0;
        }
        // Writing takes over the packet's data but not the AVPacket itself, which is freed here
        // whether or not the writing worked.
        av_packet_free(&packet);
    }
    // A trailer may follow only a written header, which |written| still being true guarantees.
    if (written)
        written = av_write_trailer(output) >= 0;
    // Freeing the context does not close the file, so the file is closed first. The free calls
    // accept null, which covers an early failure.
    if (output && output->pb)
        avio_closep(&output->pb);
    avformat_free_context(output);
    avcodec_free_context(&encoder);
    return written;
}

} // namespace

// Every character lies below U+0800, and its accents below U+0100, where
// Windows-1252 is Latin-1.
std::string subRipText(TextEncoding encoding)
{
    const std::u16string text = u"1\n00:00:00,500 --> 00:00:01,200\nCafé crème\n\n"
                                u"2\n00:00:02,000 --> 00:00:02,500\nÀ bientôt\n";
    std::string bytes;
    // The mark FF FE announces little-endian order, so the low byte of each character goes first
    // below: é, U+00E9, becomes E9 00.
    if (encoding == TextEncoding::Utf16WithMark)
        bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        if (encoding == TextEncoding::Utf16WithMark) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        } else if (encoding == TextEncoding::Windows1252 || c < 0x80) {
            // One byte is enough: é is E9 in Windows-1252, and ASCII is the same in UTF-8.
            bytes += static_cast<char>(c);
        } else {
            // The two-byte form of UTF-8, which reaches up to U+07FF. For é, E9 >> 6 is 3, giving
            // C3, and its low six bits, 29, give A9.
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

std::string assText()
{
    // The script's resolution equals the clip's 320 by 240, so positions in it are picture pixels.
    // Times carry hundredths of a second: 0:00:00.50 is 500 ms.
    return "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n"
           "[V4+ Styles]\n"
           "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
           "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
           "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
           "Style: Default,DejaVu Sans,24,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,"
           "100,100,0,0,1,2,0,2,10,10,10,1\n\n"
           "[Events]\n"
           "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
           "Dialogue: 0,0:00:00.50,0:00:01.20,Default,,0,0,0,,Café crème\n"
           "Dialogue: 0,0:00:02.00,0:00:02.50,Default,,0,0,0,,À bientôt\n";
}

std::string webVttText()
{
    // WebVTT separates milliseconds with a point, where SubRip has a comma.
    return "WEBVTT\n\n00:00:00.500 --> 00:00:01.200\nCafé crème\n\n"
           "00:00:02.000 --> 00:00:02.500\nÀ bientôt\n";
}

// Written under a name of this process and renamed, so that test processes
// running at once never read half a file.
std::filesystem::path writeMediaFile(const std::string& name, const std::string& bytes)
{
    const auto path = mediaFolder() / name;
    const auto partial = mediaFolder() / (std::to_string(getpid()) + "-" + name);
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before the rename shows it to others.
    std::ofstream(partial, std::ios::binary) << bytes;
    std::filesystem::rename(partial, path);
    return path;
}

std::filesystem::path clipWithEmbedded(const std::string& codec, bool isDefault)
{
    const bool ass = codec == "ass";
    const bool vtt = codec == "webvtt";
    // ASS and WebVTT clips start from text of their own kind; other codecs, such as mov_text, are
    // converted from SubRip.
    const auto source = writeMediaFile(ass   ? "events.ass"
                                       : vtt ? "events.vtt"
                                             : "events.srt",
                                       ass   ? assText()
                                       : vtt ? webVttText()
                                             : subRipText());
    const auto arguments = clipArguments(source, codec, isDefault);
    // mov_text is the subtitle format of MP4, so it gets that container. The codec and the flag
    // are both in the name, which keeps the variants apart: "subtitles-mov_text-default.mp4".
    const std::string container = codec == "mov_text" ? ".mp4" : ".mkv";
    return makeMedia("subtitles-" + codec + (isDefault ? "-default" : "") + container, arguments);
}

std::filesystem::path clipWithAttachedFont()
{
    auto arguments = clipArguments(writeMediaFile("events.ass", assText()), "ass", true);
    // The attachment becomes a further stream of the file, and Matroska needs a MIME type for it,
    // which the metadata option sets on attachment streams.
    for (const char* argument : {"-attach", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "-metadata:s:t", "mimetype=application/x-truetype-font"})
        arguments.emplace_back(argument);
    return makeMedia("subtitles-ass-font.mkv", arguments);
}

std::filesystem::path clipWithDvdSubtitles()
{
    const auto subtitles = mediaFolder() / "dvdsub-events.mkv";
    // A file under the final name is complete, because the rename below comes after the trailer is
    // written; it can be reused without encoding again.
    if (!std::filesystem::exists(subtitles)) {
        const auto partial = mediaFolder() / (std::to_string(getpid()) + "-dvdsub-events.mkv");
        if (!writeDvdSubtitles(partial)) {
            ADD_FAILURE() << "libavcodec could not write the DVD subtitles";
            return {};
        }
        std::filesystem::rename(partial, subtitles);
    }
    // The bitmaps are already encoded, so ffmpeg copies their packets into the clip.
    return makeMedia("subtitles-dvdsub.mkv", clipArguments(subtitles, "copy", true));
}

std::filesystem::path anamorphicClipWithText()
{
    std::string script = assText();
    // Cuts everything from the first event on but keeps the Format line above it, which the new
    // event still needs.
    script.erase(script.find("Dialogue:"));
    // No outline or shadow: the letters alone are drawn.
    script += "Dialogue: 0,0:00:00.50,0:00:01.20,Default,,0,0,0,,"
              "{\\an7\\pos(100,100)\\bord0\\shad0}MMMM\n";
    auto arguments = clipArguments(writeMediaFile("wide-letters.ass", script), "ass", true);
    // Pixels become twice as wide as they are high: the stored 320 by 240 is meant to be shown as
    // 640 by 240.
    for (const char* argument : {"-vf", "setsar=2"})
        arguments.emplace_back(argument);
    return makeMedia("subtitles-anamorphic.mkv", arguments);
}

std::filesystem::path filmWithSubtitles()
{
    constexpr int kEvents = 20;
    std::string subRip;
    const auto stamp = [](std::chrono::milliseconds time) {
        char text[64];
        // The hours are fixed at 00, which suits times below one hour: 61234 ms becomes
        // 00:01:01,234.
        std::snprintf(text, sizeof text, "00:%02lld:%02lld,%03lld",
                      static_cast<long long>(time.count() / 60'000),
                      static_cast<long long>(time.count() / 1000 % 60),
                      static_cast<long long>(time.count() % 1000));
        return std::string(text);
    };
    for (int n = 0; n < kEvents; ++n) {
        const SubtitleSpan event = filmEvent(n);
        subRip += std::to_string(n + 1) + "\n" +
                  stamp(std::chrono::duration_cast<std::chrono::milliseconds>(event.start)) +
                  " --> " +
                  stamp(std::chrono::duration_cast<std::chrono::milliseconds>(event.end)) +
                  "\nLine " + std::to_string(n) + "\n\n";
    }
    const auto events = writeMediaFile("film-events.srt", subRip);
    // The inputs are the picture, a 440 Hz tone and the subtitles, mapped in that order. The noise
    // changes from frame to frame and the quantizer is fixed, so the pictures compress poorly and
    // the file is large for its 60 seconds.
    return makeMedia("film-subtitled.mkv",
                     {"-f",
                      "lavfi",
                      "-i",
                      "testsrc2=size=320x240:rate=25:duration=60,noise=alls=20:allf=t",
                      "-f",
                      "lavfi",
                      "-i",
                      "sine=frequency=440:sample_rate=48000:duration=60",
                      "-i",
                      events.string(),
                      "-map",
                      "0:v",
                      "-map",
                      "1:a",
                      "-map",
                      "2:s",
                      "-c:v",
                      "libx264",
                      "-preset",
                      "ultrafast",
                      "-qp",
                      "20",
                      "-g",
                      "25",
                      "-pix_fmt",
                      "yuv420p",
                      "-c:a",
                      "pcm_s16le",
                      "-c:s",
                      "srt",
                      "-disposition:s:0",
                      "default"});
}

std::filesystem::path filmWithoutSubtitles()
{
    // The first map takes every stream and the second takes the subtitles away again, so their
    // order matters. Copying leaves picture and sound as they are in the subtitled film.
    return makeMedia("film-plain.mkv", {"-i", filmWithSubtitles().string(), "-map", "0", "-map",
                                        "-0:s", "-c", "copy"});
}

ScratchFolder::ScratchFolder()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnview-subtitles-XXXXXX").string();
    // mkdtemp() replaces the X characters in place, so it needs a string it can write to, and the
    // path is taken over only once the folder exists.
    if (mkdtemp(pattern.data()))
        m_path = pattern;
    else
        ADD_FAILURE() << "cannot make a scratch folder";
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // Links are removed without following them, so media brought in by link() survives. The error
    // code overload reports failures without throwing, which suits a destructor.
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path ScratchFolder::write(const std::string& name, const std::string& bytes) const
{
    const auto path = m_path / name;
    // Written directly under its final name, unlike writeMediaFile(), as the folder's unique name
    // keeps other processes out of the way.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::filesystem::path ScratchFolder::link(const std::string& name,
                                          const std::filesystem::path& media) const
{
    const auto path = m_path / name;
    // A relative |media| would be resolved from the scratch folder, not the working directory. A
    // name already taken makes this throw.
    std::filesystem::create_symlink(media, path);
    return path;
}

} // namespace tarnview::media::test
