/*
 * Builds ffmpeg argument lists and runs the tool to write each clip into the object's temporary
 * folder, giving back the clip's path. The quadrant clips share the same colour inputs and filter
 * graph, and add their own sound, metadata and encoder options. Inputs must come before the filter
 * and output options, and their order fixes the numbers that the graph and -map use. A failed
 * write or ffmpeg run throws, so a returned path means that ffmpeg reported success. The helpers
 * at the end poll a condition while events run and compare pixels.
 */
#include "TestClips.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdlib>
#include <stdexcept>

namespace tarnview::media::test {

namespace {

// Options without blanks, written as one line.
QStringList words(const char* options)
{
    // Each single blank separates, so a doubled blank would pass ffmpeg an empty argument.
    return QString(options).split(' ');
}

} // namespace

QStringList TestClips::quadrantSources()
{
    // These become inputs 0 to 3, in the order the filter graph expects; further inputs start at
    // 4.
    QStringList sources;
    for (const char* colour : {"red", "blue", "lime", "yellow"})
        sources << words("-f lavfi -i") << QString("color=%1:s=160x240:r=25:d=1").arg(colour);
    return sources;
}

QStringList TestClips::quadrantPictures()
{
    // Two 160x240 halves stack to 320x240, and two one-second pairs joined give 2 s. An explicit
    // -map turns off ffmpeg's own choice of streams, so sound needs a -map as well.
    return QStringList{"-filter_complex",
                       "[0][1]hstack[a];[2][3]hstack[b];[a][b]concat=n=2:v=1:a=0[v]", "-map",
                       "[v]"};
}

std::filesystem::path TestClips::quadrantVideo()
{
    // The tone is input 4, after the four colours. With 25 fps, -g 25 puts key frames at most one
    // second apart.
    return make("quadrants.mp4", quadrantSources()
                                     << words("-f lavfi -i sine=f=440:d=2") << quadrantPictures()
                                     << words("-map 4 -c:v libx264 -pix_fmt yuv420p "
                                              "-g 25 -c:a aac"));
}

std::filesystem::path TestClips::quadrantVideoWithChapters()
{
    const QString metadata = m_folder.filePath("chapters.ffmetadata");
    QFile file(metadata);
    const QByteArray chapters = ";FFMETADATA1\n"
                                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\n"
                                "title=Red and blue\n"
                                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=1600\n"
                                "title=Lime and yellow\n"
                                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1600\nEND=2000\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(chapters) != chapters.size())
        throw std::runtime_error("cannot write chapters.ffmetadata");
    // Closing flushes the text to disk before ffmpeg, a separate process, reads it.
    file.close();
    // The tone is input 4 and the metadata file input 5, hence -map_chapters 5.
    return make("chapters.mkv", quadrantSources() << words("-f lavfi -i sine=f=440:d=2") << "-i"
                                                  << metadata << quadrantPictures()
                                                  << words("-map 4 -map_chapters 5 -c:v libx264 "
                                                           "-pix_fmt yuv420p -g 25 -c:a aac"));
}

std::filesystem::path TestClips::anamorphicQuadrants()
{
    QStringList sources;
    for (const char* colour : {"red", "blue", "lime", "yellow"})
        sources << words("-f lavfi -i") << QString("color=%1:s=176x288:r=25:d=1").arg(colour);
    // setsar changes the pixel shape but no pixels: 352 stored columns times 12/11 show as 384.
    return make("anamorphic.mp4", sources
                                      << "-filter_complex"
                                      << "[0][1]hstack[a];[2][3]hstack[b];[a][b]concat=n=2:v=1:a=0,"
                                         "setsar=12/11[v]"
                                      << words("-map [v] -c:v libx264 -pix_fmt yuv420p -g 25"));
}

std::filesystem::path TestClips::quadrantVideoInRgb()
{
    return make("quadrants.mov", quadrantSources()
                                     << quadrantPictures() << words("-c:v png -pix_fmt rgb24"));
}

std::filesystem::path TestClips::tone()
{
    return make("tone.wav", words("-f lavfi -i sine=f=440:d=1"));
}

std::filesystem::path TestClips::blackFilmWithSubRip(const std::string& subRip)
{
    // Must share the base name of film.mp4 below; a second call replaces both files.
    QFile file(m_folder.filePath("film.srt"));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(subRip.data(), static_cast<qint64>(subRip.size())) !=
            static_cast<qint64>(subRip.size()))
        throw std::runtime_error("cannot write film.srt");
    return make("film.mp4", words("-f lavfi -i color=black:s=320x240:r=25:d=3 "
                                  "-c:v libx264 -pix_fmt yuv420p -g 25"));
}

std::filesystem::path TestClips::make(const char* name, const QStringList& arguments)
{
    const QString path = m_folder.filePath(name);
    // With -y a repeated call overwrites its clip instead of stopping at ffmpeg's question.
    QStringList argv{"-v", "error", "-y"};
    argv << arguments << path;
    // execute blocks until ffmpeg exits and gives a negative value if it cannot start or crashes,
    // so that throws too.
    if (QProcess::execute("ffmpeg", argv) != 0)
        throw std::runtime_error("ffmpeg could not make " + path.toStdString());
    return path.toStdString();
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the clock, so it runs at least once and still counts when it
    // comes true during the last sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

bool looksLike(const QImage& image, int x, int y, QColor expected)
{
    const QColor actual = image.pixelColor(x, y);
    // Applies to each channel by itself: 215 passes for an expected 255, 214 does not.
    constexpr int kTolerance = 40;
    return std::abs(actual.red() - expected.red()) <= kTolerance &&
           std::abs(actual.green() - expected.green()) <= kTolerance &&
           std::abs(actual.blue() - expected.blue()) <= kTolerance;
}

} // namespace tarnview::media::test
