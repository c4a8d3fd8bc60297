/*
 * Drives MprisService over a real session bus, as a desktop's media control would. A test sets
 * fields of the scripted player, then calls a method from the client connection or lets the
 * service compare states with refresh(), and checks the commands the player noted or the signals
 * the listener collected. Service and client live in one thread, so each wait has to run the event
 * loop; a blocking call would stop the service from answering. The player counts in milliseconds
 * and the bus in microseconds, so expected values differ by a factor of 1000.
 */
#include "shell/MprisService.h"
#include "rtl/Exception.h"
#include "shell/MprisPlayerControl.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using tarnview::shell::MprisPlayerControl;
using tarnview::shell::MprisService;

// The service must get this name for the fixture to start, so nothing else on the bus may hold it,
// a service left over from an earlier test included.
const QString kName = QStringLiteral("org.mpris.MediaPlayer2.tarnview");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A player whose state the test sets, and that notes the commands it gets.
class ScriptedPlayer : public MprisPlayerControl {
public:
    // Follows from the path, so a test closes the file by clearing path.
    bool hasMedia() const override { return !path.empty(); }
    Status status() const override { return state; }
    std::chrono::milliseconds position() const override { return place; }
    std::chrono::milliseconds length() const override { return duration; }
    std::string filePath() const override { return path; }
    std::vector<std::string> uriSchemes() const override { return {"file", "http", "https"}; }
    Tags tags() const override { return fileTags; }
    double rate() const override { return speed; }
    void setRate(double rate) override
    {
        // Notes the command and then takes the value, so a property read afterwards shows what was
        // set. std::to_string writes six decimals, which is why the tests expect text such as
        // "setRate 1.500000".
        commands.push_back("setRate " + std::to_string(rate));
        speed = rate;
    }
    bool loopsTrack() const override { return loops; }
    void setLoopsTrack(bool on) override
    {
        commands.push_back(on ? "loop" : "no loop");
        loops = on;
    }
    double volume() const override { return level; }
    void setVolume(double volume) override
    {
        commands.push_back("setVolume " + std::to_string(volume));
        level = volume;
    }

    // These are only noted and leave state alone; a test that needs another status sets it itself.
    void playPause() override { commands.push_back("playPause"); }
    void play() override { commands.push_back("play"); }
    void pause() override { commands.push_back("pause"); }
    void stop() override { commands.push_back("stop"); }
    void seekTo(std::chrono::milliseconds target) override
    {
        commands.push_back("seekTo " + std::to_string(target.count()));
        // Taking the target makes the next relative seek start from here, which the table of seeks
        // relies on.
        place = target;
    }
    void openFile(const std::string& file) override
    {
        commands.push_back("openFile " + file);
        // The attempt is noted before it fails, and path changes only after this check, so a
        // failed open leaves the earlier file in place.
        if (!openError.empty())
            throw Exception(openError);
        path = file;
    }
    bool canGoNext() const override { return hasNext; }
    bool canGoPrevious() const override { return hasPrevious; }
    void next() override { commands.push_back("next"); }
    void previous() override { commands.push_back("previous"); }
    void raise() override { commands.push_back("raise"); }
    void quit() override { commands.push_back("quit"); }

    Status state = Status::Stopped;
    std::chrono::milliseconds place{};
    std::chrono::milliseconds duration{};
    std::string path;
    // When not empty, openFile raises an Exception with this text.
    std::string openError;
    Tags fileTags;
    double speed = 1.0;
    double level = 1.0;
    bool hasNext = false;
    bool hasPrevious = false;
    bool loops = false;
    // In the order received. Tests clear it between cases so that each case sees only its own
    // commands.
    std::vector<std::string> commands;
};

// What a media control hears from the service.
class Listener : public QObject {
    Q_OBJECT
public slots:
    // Keeps just the map of changed values, one entry for each signal. The parameter types must
    // match the SLOT text in SetUp, or the connection fails there.
    void propertiesChanged(const QString&, const QVariantMap& changed, const QStringList&)
    {
        changes.push_back(changed);
    }
    void seeked(qlonglong position) { seeks.push_back(position); }

public:
    std::vector<QVariantMap> changes;
    std::vector<qlonglong> seeks;
};

// The service on the private session bus, and a second connection that calls
// it as a desktop's media control would.
class MprisServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file is in place before the service is made, so it belongs to the state the service
        // starts from. Otherwise the first refresh() would announce Metadata, which
        // ChangesAreAnnouncedOnce rules out.
        player.path = "/media/clips/a clip ä.avi";
        player.duration = 10s;
        service = std::make_unique<MprisService>(player);
        ASSERT_EQ(service->busName(), kName);
        ASSERT_TRUE(client.isConnected());
        // The empty service name accepts signals from any sender, leaving path, interface and
        // signal name to select them. This must be connected before a test causes a change,
        // because signals are not repeated for late listeners.
        ASSERT_TRUE(client.connect(QString(), kPath,
                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"), &heard,
                                   SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        ASSERT_TRUE(client.connect(QString(), kPath, kPlayer, QStringLiteral("Seeked"), &heard,
                                   SLOT(seeked(qlonglong))));
    }

    // Frees the connection name, so that the next test opens a new connection under it instead of
    // getting this one back with its old signal links.
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("client")); }

    // Calls a method and waits for its answer while the service works.
    QDBusMessage call(const QString& interface, const QString& method, QVariantList arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kName, kPath, interface, method);
        message.setArguments(arguments);
        // Sent without blocking: the service can answer only when this same thread's event loop
        // runs, which the wait below sees to for up to 10 seconds.
        QDBusPendingCall pending = client.asyncCall(message);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000))
            << method.toStdString();
        return pending.reply();
    }

    QVariant property(const QString& name)
    {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {kPlayer, name});
        // Get wraps its value in a variant, which is unpacked here. A reply without one gives an
        // invalid QVariant, which reads as false, 0 or empty text.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // Gives the bus time to deliver what was sent; for checks that nothing came.
    static void settle() { QTest::qWait(300); }

    // Declared before service, which works on it: members go in reverse order, so the player
    // outlives the service.
    ScriptedPlayer player;
    Listener heard;
    std::unique_ptr<MprisService> service;
    QDBusConnection client =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
};

TEST_F(MprisServiceTest, MetadataNamesTheOpenFile)
{
    // A dictionary arrives still packed as a QDBusArgument and has to be streamed into a map
    // before its fields can be read.
    const QDBusArgument argument = property(QStringLiteral("Metadata")).value<QDBusArgument>();
    QVariantMap metadata;
    argument >> metadata;
    EXPECT_EQ(metadata.value("xesam:title").toString(), QStringLiteral("a clip ä.avi"));
    // The URL is percent-encoded from UTF-8, so the blank becomes %20 and "ä", two bytes long,
    // becomes %C3%A4.
    EXPECT_EQ(metadata.value("xesam:url").toString(),
              QStringLiteral("file:///media/clips/a%20clip%20%C3%A4.avi"));
    // 10 seconds are 10,000 ms for the player and 10,000,000 microseconds on the bus.
    EXPECT_EQ(metadata.value("mpris:length").toLongLong(), 10'000'000);

    // A web address is its own URL, and names the media by its path's end.
    struct WebCase {
        std::string path;
        QString title;
        QString url;
    };
    // The title is decoded and loses the query, so "Big%20Buck.mp4?t=3" gives "Big Buck.mp4",
    // while the URL stays as given. An address with no file name in its path is titled by its
    // host.
    const WebCase webCases[] = {
        {"http://127.0.0.1:8080/films/Big%20Buck.mp4?t=3", QStringLiteral("Big Buck.mp4"),
         QStringLiteral("http://127.0.0.1:8080/films/Big%20Buck.mp4?t=3")},
        {"https://127.0.0.1/", QStringLiteral("127.0.0.1"), QStringLiteral("https://127.0.0.1/")},
    };
    for (const auto& c : webCases) {
        // No refresh() is needed: a Get asks the player at that moment, while refresh() serves the
        // announcements.
        player.path = c.path;
        const QDBusArgument web = property(QStringLiteral("Metadata")).value<QDBusArgument>();
        QVariantMap fields;
        web >> fields;
        EXPECT_EQ(fields.value("xesam:title").toString(), c.title) << c.path;
        EXPECT_EQ(fields.value("xesam:url").toString(), c.url) << c.path;
    }

    player.path.clear();
    const QDBusArgument none = property(QStringLiteral("Metadata")).value<QDBusArgument>();
    QVariantMap empty;
    none >> empty;
    // Without a file one field is still sent, but none of title, URL and length may linger from
    // the last file.
    EXPECT_EQ(empty.size(), 1);
    EXPECT_FALSE(property(QStringLiteral("CanSeek")).toBool());
}

TEST_F(MprisServiceTest, SeeksStayInsideTheMedia)
{
    // The place carries over from case to case. 3,000 ms plus 2,000 gives 5,000; minus 9,000 would
    // be -4,000 and stops at 0; from there 20,000 lies past the 10,000 ms length and is dropped.
    // The two extreme offsets would overflow a plain 64-bit sum if the place were added without
    // care.
    player.place = 3s;
    const struct {
        const char* name;
        qlonglong offset;
        const char* command; // nullptr: the call does nothing
    } seeks[] = {
        {"forward", 2'000'000, "seekTo 5000"},
        {"back past the start", -9'000'000, "seekTo 0"},
        {"past the end", 20'000'000, nullptr},
        {"the largest offset", std::numeric_limits<qlonglong>::max(), nullptr},
        {"the smallest offset", std::numeric_limits<qlonglong>::min(), "seekTo 0"},
    };
    for (const auto& seek : seeks) {
        player.commands.clear();
        call(kPlayer, QStringLiteral("Seek"), {seek.offset});
        if (seek.command)
            EXPECT_EQ(player.commands, std::vector<std::string>{seek.command}) << seek.name;
        else
            EXPECT_TRUE(player.commands.empty()) << seek.name;
    }
}

TEST_F(MprisServiceTest, SetPositionOnlyForTheCurrentTrackAndInsideIt)
{
    const QDBusArgument argument = property(QStringLiteral("Metadata")).value<QDBusArgument>();
    QVariantMap metadata;
    argument >> metadata;
    // A client learns the track's id from Metadata and hands it back, so that a late request can't
    // move a file opened since.
    const auto current = metadata.value("mpris:trackid").value<QDBusObjectPath>();
    const QDBusObjectPath other(QStringLiteral("/io/github/tarnview/Tarnview/track/0"));
    const struct {
        const char* name;
        QDBusObjectPath track;
        qlonglong position;
        bool moves;
    } cases[] = {
        {"inside", current, 4'200'000, true},
        {"another track", other, 4'200'000, false},
        {"before the start", current, -1, false},
        {"after the end", current, 10'000'001, false},
    };
    for (const auto& c : cases) {
        player.commands.clear();
        call(kPlayer, QStringLiteral("SetPosition"), {QVariant::fromValue(c.track), c.position});
        EXPECT_EQ(player.commands.size(), c.moves ? 1u : 0u) << c.name;
    }
    // The refused calls left the place where the first case put it, at 4,200 ms.
    EXPECT_EQ(property(QStringLiteral("Position")).toLongLong(), 4'200'000);
}

TEST_F(MprisServiceTest, OpenUriTakesLocalFilesAndWebAddressesAndReportsFailures)
{
    struct Case {
        QString uri;
        std::string opened; // the command the player gets; "" when refused
    };
    // A file URL reaches the player as a decoded path, a web address still encoded but with its
    // scheme in lower case. ftp and rtsp are not among the player's uriSchemes() and are refused.
    const Case cases[] = {
        {QStringLiteral("file:///tmp/b%20%22c%22.mp3"), "openFile /tmp/b \"c\".mp3"},
        {QStringLiteral("http://127.0.0.1:8080/a%20b.mkv"),
         "openFile http://127.0.0.1:8080/a%20b.mkv"},
        {QStringLiteral("HTTPS://127.0.0.1/list.m3u8"), "openFile https://127.0.0.1/list.m3u8"},
        {QStringLiteral("ftp://127.0.0.1/a.avi"), ""},
        {QStringLiteral("rtsp://127.0.0.1/cam"), ""},
    };
    for (const auto& c : cases) {
        player.commands.clear();
        const QDBusMessage reply = call(kPlayer, QStringLiteral("OpenUri"), {c.uri});
        if (c.opened.empty()) {
            // A refusal has to be an error reply, and the player must not hear of it at all.
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.uri.toStdString();
            EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
            EXPECT_TRUE(player.commands.empty()) << c.uri.toStdString();
        } else {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.uri.toStdString();
            // Stops the test here, since back() on an empty vector is undefined.
            ASSERT_FALSE(player.commands.empty()) << c.uri.toStdString();
            EXPECT_EQ(player.commands.back(), c.opened);
        }
    }
    // This property belongs to the root interface, so property(), which asks the Player interface,
    // cannot fetch it.
    const QDBusMessage schemes =
        call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("SupportedUriSchemes")});
    EXPECT_EQ(
        schemes.arguments().value(0).value<QDBusVariant>().variant().toStringList(),
        (QStringList{QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")}));

    player.openError = "/tmp/broken.avi: no decoder";
    const QDBusMessage broken =
        call(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("file:///tmp/broken.avi")});
    EXPECT_EQ(broken.type(), QDBusMessage::ErrorMessage);
    // The text of the player's exception reaches the caller unchanged, so the media control can
    // show why the file did not open.
    EXPECT_EQ(broken.errorMessage(), QStringLiteral("/tmp/broken.avi: no decoder"));
}

TEST_F(MprisServiceTest, ChangesAreAnnouncedOnce)
{
    player.state = MprisPlayerControl::Status::Playing;
    service->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.changes.empty(); }, 10000));
    EXPECT_EQ(heard.changes[0].value("PlaybackStatus").toString(), QStringLiteral("Playing"));
    // A signal carries only what changed. Position is left out by the MPRIS rules even while it
    // moves; jumps are told through Seeked instead.
    EXPECT_FALSE(heard.changes[0].contains("Metadata"));
    EXPECT_FALSE(heard.changes[0].contains("Position"));

    // Nothing new, nothing said; a jump that playing does not explain is a seek.
    service->refresh();
    // From 0 to 8 seconds with hardly any time gone by, far more than playing at rate 1 could
    // cover, so it counts as a seek.
    player.place = 8s;
    service->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.seeks.empty(); }, 10000));
    EXPECT_EQ(heard.seeks, std::vector<qlonglong>{8'000'000});

    // A seek by command is announced once, with the place it reached.
    call(kPlayer, QStringLiteral("Seek"), {qlonglong(-5'000'000)});
    // 8 seconds minus 5 gives 3. Waiting for the second signal is not enough, so settle() leaves
    // time for a doubled one to show up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.seeks.size() == 2; }, 10000));
    settle();
    EXPECT_EQ(heard.seeks, (std::vector<qlonglong>{8'000'000, 3'000'000}));
    // Still the one signal for PlaybackStatus: seeks must not add property changes.
    EXPECT_EQ(heard.changes.size(), 1u);

    // Another file is a new track.
    call(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("file:///tmp/other.avi")});
    // No refresh() here: the service announces the new file by itself after opening it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.changes.size() == 2; }, 10000));
    EXPECT_TRUE(heard.changes[1].contains("Metadata"));
}

TEST_F(MprisServiceTest, MetadataTakesTheFilesTagsWhereItHasThem)
{
    // In the order title, artist, album.
    player.fileTags = {"Überschrift", "Die Band", "Das Album"};
    const QDBusArgument argument = property(QStringLiteral("Metadata")).value<QDBusArgument>();
    QVariantMap metadata;
    argument >> metadata;
    EXPECT_EQ(metadata.value("xesam:title").toString(), QStringLiteral("Überschrift"));
    // A list even for a single name, as xesam:artist is defined.
    EXPECT_EQ(metadata.value("xesam:artist").toStringList(), QStringList{"Die Band"});
    EXPECT_EQ(metadata.value("xesam:album").toString(), QStringLiteral("Das Album"));

    player.fileTags = {"", "Die Band", ""};
    const QDBusArgument partly = property(QStringLiteral("Metadata")).value<QDBusArgument>();
    // Streaming into a map empties it first, so the album from the first read can't hide in the
    // check below.
    partly >> metadata;
    // An empty tag counts as missing: the title falls back to the file name, and the album is left
    // out rather than sent empty.
    EXPECT_EQ(metadata.value("xesam:title").toString(), QStringLiteral("a clip ä.avi"));
    EXPECT_FALSE(metadata.contains("xesam:album"));
}

// A client's volume reaches the player clamped; a change from any source,
// the rate of slow motion among them, is announced.
TEST_F(MprisServiceTest, VolumeIsWritableAndRateAndVolumeChangesAreAnnounced)
{
    const auto setVolume = [&](double volume) {
        // Set expects its value inside a variant, hence the double wrapping; a bare double would
        // not match the method's signature.
        return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {kPlayer, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(volume))});
    };
    EXPECT_NE(setVolume(0.5).type(), QDBusMessage::ErrorMessage);
    EXPECT_DOUBLE_EQ(property(QStringLiteral("Volume")).toDouble(), 0.5);
    setVolume(7.0);
    setVolume(-1.0);
    // 7.0 is cut to 1.0 and -1.0 raised to 0.0 before the player sees them, so the service does
    // the clamping.
    EXPECT_EQ(player.commands, (std::vector<std::string>{"setVolume 0.500000", "setVolume 1.000000",
                                                         "setVolume 0.000000"}));
    // The volume goes from 1.0 to 0.5, 1.0 and 0.0. Each step differs from the one before, so each
    // brings its own signal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.changes.size() == 3; }, 10000));
    EXPECT_DOUBLE_EQ(heard.changes[0].value("Volume").toDouble(), 0.5);

    // Changed behind the service's back, as by the player's own controls, so it becomes a signal
    // only through refresh().
    player.speed = 0.25;
    service->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.changes.size() == 4; }, 10000));
    EXPECT_DOUBLE_EQ(heard.changes[3].value("Rate").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(property(QStringLiteral("Rate")).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(property(QStringLiteral("MinimumRate")).toDouble(), 0.25);
}

TEST_F(MprisServiceTest, NextAndPreviousOnlyWhereThereIsAFileAndTheirChangesAreAnnounced)
{
    const struct {
        bool hasNext;
        bool hasPrevious;
        std::vector<std::string> commands;
    } cases[] = {
        {false, false, {}},
        {true, false, {"next"}},
        {false, true, {"previous"}},
        {true, true, {"next", "previous"}},
    };
    for (const auto& c : cases) {
        player.hasNext = c.hasNext;
        player.hasPrevious = c.hasPrevious;
        player.commands.clear();
        EXPECT_EQ(property(QStringLiteral("CanGoNext")).toBool(), c.hasNext);
        EXPECT_EQ(property(QStringLiteral("CanGoPrevious")).toBool(), c.hasPrevious);
        // Called in each case, even where the flag is false: the service must then drop the call
        // instead of passing it on.
        call(kPlayer, QStringLiteral("Next"));
        call(kPlayer, QStringLiteral("Previous"));
        EXPECT_EQ(player.commands, c.commands) << c.hasNext << c.hasPrevious;
    }
    // Forgets the signals from the cases above. The last one left both flags true, so lowering one
    // must name CanGoNext alone.
    heard.changes.clear();
    player.hasNext = false;
    service->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.changes.empty(); }, 10000));
    EXPECT_EQ(heard.changes[0].value("CanGoNext"), QVariant(false));
    EXPECT_FALSE(heard.changes[0].contains("CanGoPrevious"));
}

TEST_F(MprisServiceTest, SupportedMimeTypesNameTheModernContainers)
{
    const QDBusMessage reply =
        call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("SupportedMimeTypes")});
    const QStringList types =
        reply.arguments().value(0).value<QDBusVariant>().variant().toStringList();
    // Only presence is checked, so the list may hold more types in whatever order.
    for (const char* type :
         {"video/x-msvideo", "audio/midi", "video/x-matroska", "video/mp4", "video/webm",
          "video/mp2t", "audio/ogg", "audio/flac", "audio/x-opus+ogg", "audio/aac", "audio/mp4"})
        EXPECT_TRUE(types.contains(QString::fromLatin1(type))) << type;
}

// A client's rate reaches the player within its range, 0 pauses, and the
// range is what the player can play.
TEST_F(MprisServiceTest, RateIsWritableWithinTheRangeItStates)
{
    const auto setRate = [&](double rate) {
        return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {kPlayer, QStringLiteral("Rate"), QVariant::fromValue(QDBusVariant(rate))});
    };
    EXPECT_DOUBLE_EQ(property(QStringLiteral("MinimumRate")).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(property(QStringLiteral("MaximumRate")).toDouble(), 4.0);
    EXPECT_NE(setRate(1.5).type(), QDBusMessage::ErrorMessage);
    EXPECT_DOUBLE_EQ(property(QStringLiteral("Rate")).toDouble(), 1.5);
    setRate(9.0);
    setRate(0.1);
    setRate(0.0);
    // Comparisons with NaN are false, so a plain clamp would let it through to the player; it has
    // to be caught separately.
    setRate(std::nan(""));
    // Five calls, four commands: 9.0 is cut to 4.0 and 0.1 raised to 0.25, 0.0 becomes a pause
    // instead of the lowest rate, and NaN is dropped.
    EXPECT_EQ(player.commands, (std::vector<std::string>{"setRate 1.500000", "setRate 4.000000",
                                                         "setRate 0.250000", "pause"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.changes.empty(); }, 10000));
    EXPECT_DOUBLE_EQ(heard.changes[0].value("Rate").toDouble(), 1.5);
}

// A client's loop status reaches the player; the player's is announced.
TEST_F(MprisServiceTest, LoopStatusIsTrackWhileTheFileLoops)
{
    const auto setStatus = [&](const char* status) {
        return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {kPlayer, QStringLiteral("LoopStatus"),
                     QVariant::fromValue(QDBusVariant(QString::fromLatin1(status)))});
    };
    EXPECT_EQ(property(QStringLiteral("LoopStatus")).toString(), QStringLiteral("None"));
    EXPECT_NE(setStatus("Track").type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(property(QStringLiteral("LoopStatus")).toString(), QStringLiteral("Track"));
    setStatus("Sometimes");
    setStatus("None");
    setStatus("Playlist");
    // "Sometimes" is no known status and leaves no command. "Playlist" makes the player loop its
    // track, just as "Track" does.
    EXPECT_EQ(player.commands, (std::vector<std::string>{"loop", "no loop", "loop"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.changes.empty(); }, 10000));
    EXPECT_EQ(heard.changes[0].value("LoopStatus").toString(), QStringLiteral("Track"));

    player.loops = false;
    // Counted before refresh(), so that the wait ends on a new signal and not on one from the
    // calls above.
    const auto before = heard.changes.size();
    service->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.changes.size() > before; }, 10000));
    EXPECT_EQ(heard.changes.back().value("LoopStatus").toString(), QStringLiteral("None"));
}

TEST_F(MprisServiceTest, SecondPlayerTakesAnInstanceName)
{
    // Its own connection, as a second running program would have.
    ScriptedPlayer second;
    {
        const MprisService another(
            second,
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second")));
        // The plain name is held by the fixture's service, so this one adds the process id. Both
        // run in one process here, hence the test's own id.
        EXPECT_EQ(another.busName().toStdString(),
                  (kName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid()))
                      .toStdString());
    }
    // Comes after the inner block, so the second service is gone before its connection is closed.
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
}

} // namespace

#include "MprisServiceTest.moc"
