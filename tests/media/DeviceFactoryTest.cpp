/*
 * Checks how DeviceFactory picks the device for a path: by leading bytes for regular files, with
 * an empty header for a named pipe, and with no look at any header for web addresses. Most tests
 * build a factory from made-up kinds whose recognisers and openers leave a trace, such as a device
 * length, a recorded header size or a log entry, so that the choice can be read from outside. The
 * last test runs the standard set of kinds on a real, tiny MIDI file.
 */
#include "media/DeviceFactory.h"
#include "ScriptedDevice.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace tarnview::media::test {
namespace {

// Opening needs a listener, but these tests look only at the result of open, so its notices are
// dropped.
class NoListener final : public DeviceListener {
public:
    void deviceReachedEnd() override {}
    void deviceFailed(MediaError) override {}
};

// A kind that recognises files starting with magic and opens them as a
// scripted device of the given length, so the test can tell which kind opened.
DeviceFactory::DeviceKind kindFor(std::string magic, Milliseconds length)
{
    // The lambdas copy magic and length because they run long after kindFor has returned and its
    // parameters are gone.
    return {
        magic,
        [magic](DeviceFactory::Header header) {
            // The size check must come first: std::equal reads as many header bytes as magic has,
            // so an empty or shorter header would be overrun.
            return header.size() >= magic.size() &&
                   std::equal(magic.begin(), magic.end(), header.begin(),
                              [](char a, std::byte b) { return std::byte(a) == b; });
        },
        [length](const std::filesystem::path&,
                 DeviceListener& listener) -> Result<std::unique_ptr<MediaDevice>> {
            return std::make_unique<ScriptedDevice>(ScriptedMedia{.length = length, .video = {}},
                                                    listener);
        },
    };
}

// An empty openedBy means that no kind may claim the content and open must report UnknownFormat.
struct ChoiceCase {
    const char* name;
    std::string content;
    std::optional<Milliseconds> openedBy; // the length of the chosen kind's device
};

TEST(DeviceFactoryTest, TheContentChoosesTheDeviceNotTheName)
{
    // The lengths 1 ms and 2 ms serve as identities: a result of 2 ms can only come from the RIFF
    // kind.
    const DeviceFactory factory(
        {kindFor("MThd", Milliseconds{1}), kindFor("RIFF", Milliseconds{2})});
    const ChoiceCase cases[] = {
        {"MIDI content", "MThd header", Milliseconds{1}},
        {"RIFF content", "RIFF....AVI ", Milliseconds{2}},
        {"nobody's content", "unknown", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    QTemporaryDir folder;
    NoListener listener;
    for (const auto& c : cases) {
        // A misleading name: only the bytes count.
        const std::filesystem::path path = folder.filePath("clip.mp3").toStdString();
        // Each case overwrites the same file. The temporary stream closes at the end of this
        // statement, so the bytes are on disk before the factory opens the path.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        auto device = factory.open(path, listener);
        if (c.openedBy) {
            ASSERT_TRUE(std::holds_alternative<std::unique_ptr<MediaDevice>>(device)) << c.name;
            EXPECT_EQ(std::get<0>(device)->length(), *c.openedBy) << c.name;
        } else {
            ASSERT_TRUE(std::holds_alternative<MediaError>(device)) << c.name;
            EXPECT_EQ(std::get<MediaError>(device).kind, MediaErrorKind::UnknownFormat) << c.name;
        }
    }
}

TEST(DeviceFactoryTest, SpecialFilesAreNotReadButPassedToTheDevice)
{
    // A named pipe without a writer would block a read for ever.
    QTemporaryDir folder;
    const std::string pipe = folder.filePath("pipe.avi").toStdString();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::vector<std::size_t> headerSizes;
    const DeviceFactory factory({{
        "everything",
        [&](DeviceFactory::Header header) {
            // Recording the size and accepting everything shows both what the recogniser was given
            // and that the opener is reached afterwards.
            headerSizes.push_back(header.size());
            return true;
        },
        [](const std::filesystem::path& path,
           DeviceListener&) -> Result<std::unique_ptr<MediaDevice>> {
            return MediaError{MediaErrorKind::NotAFile, path, "not a regular file"};
        },
    }});
    NoListener listener;
    const auto device = factory.open(pipe, listener);
    // One element of value 0, not an empty list: the recogniser is asked exactly once, with an
    // empty header.
    EXPECT_EQ(headerSizes, std::vector<std::size_t>{0});
    ASSERT_TRUE(std::holds_alternative<MediaError>(device));
    // NotAFile is the opener's own error, handed back unchanged; a pipe that no kind took would
    // not give it.
    EXPECT_EQ(std::get<MediaError>(device).kind, MediaErrorKind::NotAFile);
}

TEST(DeviceFactoryTest, WebAddressesGoUnreadToTheKindThatPlaysThem)
{
    // Looking at a header would mean a wait on the network before the device
    // opens with its own bounds.
    bool headerAsked = false;
    std::vector<std::string> opened;
    // Builds a kind that accepts every header and logs each opening as its name and the path. The
    // log and the flag are captured by reference, so they are declared before the factory; name is
    // copied because it ends with this call. Both openers just return an error, so no connection
    // is tried.
    const auto kind = [&](std::string name, bool playsWeb) {
        return DeviceFactory::DeviceKind{
            name,
            [&](DeviceFactory::Header) {
                headerAsked = true;
                return true;
            },
            [&opened, name](const std::filesystem::path& path,
                            DeviceListener&) -> Result<std::unique_ptr<MediaDevice>> {
                opened.push_back(name + " " + path.string());
                return MediaError{MediaErrorKind::NetworkFailure, path, "not served"};
            },
            playsWeb
                ? DeviceFactory::WebOpener(
                      [&opened, name](const std::filesystem::path& path, DeviceListener&,
                                      OpenBreak) -> Result<std::unique_ptr<MediaDevice>> {
                          opened.push_back(name + " " + path.string());
                          return MediaError{MediaErrorKind::NetworkFailure, path, "not served"};
                      })
                : DeviceFactory::WebOpener{},
        };
    };
    NoListener listener;
    // The kind without a web opener comes first and would accept anything, so reaching the second
    // one shows that it was passed over. The upper-case scheme of the second address checks that
    // case does not matter.
    const DeviceFactory factory({kind("files", false), kind("web", true)});
    for (const char* address : {"http://127.0.0.1:1/a.mkv", "HTTPS://127.0.0.1:1/list.m3u8"})
        factory.open(address, listener);
    EXPECT_FALSE(headerAsked);
    // Two entries for two addresses: each was opened once, with its spelling kept.
    EXPECT_EQ(opened, (std::vector<std::string>{"web http://127.0.0.1:1/a.mkv",
                                                "web HTTPS://127.0.0.1:1/list.m3u8"}));

    // With no web opener in the whole factory, an address is refused as an unknown format, even
    // though this kind's recogniser would say yes.
    const auto refused =
        DeviceFactory({kind("files", false)}).open("http://127.0.0.1:1/a", listener);
    ASSERT_TRUE(std::holds_alternative<MediaError>(refused));
    EXPECT_EQ(std::get<MediaError>(refused).kind, MediaErrorKind::UnknownFormat);
}

TEST(DeviceFactoryTest, StandardMidiFilesGoToTheSequencer)
{
    // One track of 960 ticks at 480 a quarter and the default 120 bpm: 1 s.
    const std::string song("MThd\0\0\0\6\0\0\0\1\1\xE0"
                           "MTrk\0\0\0\5\x87\x40\xFF\x2F\0",
                           27);
    QTemporaryDir folder;
    NoListener listener;
    const std::filesystem::path path = folder.filePath("song.wav").toStdString();
    // The string was built with an explicit count of 27, since its zero bytes would otherwise end
    // it early; the stream writes all of them. The .wav name is misleading on purpose.
    std::ofstream(path, std::ios::binary) << song;
    auto device = DeviceFactory::standard(DeviceOptions{.silentAudio = true}).open(path, listener);
    // get_if gives null when open returned an error, so the assertion below can print that error's
    // text instead of throwing.
    auto* opened = std::get_if<std::unique_ptr<MediaDevice>>(&device);
    ASSERT_TRUE(opened) << std::get<MediaError>(device).text();
    // 960 ticks at 480 a quarter are 2 quarters; at 120 a minute each lasts 500 ms, which makes
    // 1000 ms.
    EXPECT_EQ((*opened)->length(), Milliseconds{1000});
    EXPECT_FALSE((*opened)->hasVideo());
}

} // namespace
} // namespace tarnview::media::test
