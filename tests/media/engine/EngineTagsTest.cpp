// The tags a file carries, wherever its container keeps them.

#include "EngineTestSupport.h"
#include "TestMedia.h"

namespace tarnview::media::test {
namespace {

// Makes a short tone in several containers with ffmpeg arguments, opens each through the engine
// and compares the three tags the device gives with those of the case. Whether tags are written
// depends on the file's name, so name and expected tags must agree.
struct TagsCase {
    const char* file;
    std::vector<std::string> encoding;
    MediaTags tags;
};

TEST(EngineTagsTest, ReadsTitleArtistAndAlbumWhereTheFileHasThem)
{
    const std::vector<std::string> tagged = {"-metadata", "title=Tarn at Dawn",
                                             "-metadata", "artist=Ann Example",
                                             "-metadata", "album=Lakes"};
    const TagsCase kCases[] = {
        // In the container's header.
        {"tagged.mp3", {"-c:a", "libmp3lame"}, {"Tarn at Dawn", "Ann Example", "Lakes"}},
        {"tagged.mka", {"-c:a", "flac"}, {"Tarn at Dawn", "Ann Example", "Lakes"}},
        // In the stream's own comment header.
        {"tagged.ogg", {"-c:a", "libvorbis"}, {"Tarn at Dawn", "Ann Example", "Lakes"}},
        {"tagged.opus", {"-c:a", "libopus"}, {"Tarn at Dawn", "Ann Example", "Lakes"}},
        {"untagged.ogg", {"-c:a", "libvorbis"}, {}},
        {"untagged.wav", {}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        // The input comes first, then encoding and metadata, since ffmpeg applies options after an
        // input to the output.
        std::vector<std::string> arguments = {"-f", "lavfi", "-i", "sine=duration=0.5"};
        arguments.insert(arguments.end(), c.encoding.begin(), c.encoding.end());
        // "untagged.ogg" does not start with "tagged", so it gets no metadata and its tags must
        // come back empty.
        if (std::string(c.file).starts_with("tagged"))
            arguments.insert(arguments.end(), tagged.begin(), tagged.end());
        RecordingListener listener;
        auto device = openOrFail(makeMedia(c.file, arguments), listener);
        ASSERT_TRUE(device);
        const MediaTags tags = device->tags();
        EXPECT_EQ(tags.title, c.tags.title);
        EXPECT_EQ(tags.artist, c.tags.artist);
        EXPECT_EQ(tags.album, c.tags.album);
    }
}

} // namespace
} // namespace tarnview::media::test
