#include "shell/MprisPlayerAdaptor.h"

#include "rtl/SaturatingMath.h"
#include "shell/MprisPlayerControl.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace tarnview::shell {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
// Slow motion, and the slowest speed: a quarter of the normal one.
constexpr double kSlowestRate = 0.25;
constexpr double kFastestRate = 4.0;

QString statusText(MprisPlayerControl::Status status)
{
    switch (status) {
    case MprisPlayerControl::Status::Playing:
        return QStringLiteral("Playing");
    case MprisPlayerControl::Status::Paused:
        return QStringLiteral("Paused");
    case MprisPlayerControl::Status::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

QString absolutePath(const std::string& path)
{
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absoluteFilePath();
}

// A web address the player plays from, given as it is; nullopt otherwise.
std::optional<QUrl> webUrl(const QUrl& url, const MprisPlayerControl& control)
{
    for (const std::string& scheme : control.uriSchemes()) {
        if (scheme != "file" && url.scheme() == QString::fromStdString(scheme))
            return url;
    }
    return std::nullopt;
}

// Where the open media is: the local file as a file URL, or its web address.
QUrl mediaUrl(const MprisPlayerControl& control)
{
    const std::string path = control.filePath();
    if (const auto web = webUrl(QUrl(QString::fromStdString(path)), control))
        return *web;
    return QUrl::fromLocalFile(absolutePath(path));
}

} // namespace

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* service, QDBusConnection bus,
                                       MprisPlayerControl& control, CommandDone commandDone)
    : QDBusAbstractAdaptor(service), m_bus(std::move(bus)), m_control(control),
      m_commandDone(std::move(commandDone))
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return statusText(m_control.status());
}

bool MprisPlayerAdaptor::hasMedia() const
{
    return m_control.hasMedia();
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return m_control.canGoNext();
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return m_control.canGoPrevious();
}

double MprisPlayerAdaptor::rate() const
{
    return m_control.rate();
}

// As the interface asks, 0 pauses; a value that is not a number changes nothing.
void MprisPlayerAdaptor::setRate(double rate)
{
    if (std::isnan(rate))
        return;
    try {
        if (rate <= 0.0)
            m_control.pause();
        else
            m_control.setRate(std::clamp(rate, kSlowestRate, kFastestRate));
    } catch (const std::exception&) {
        return; // shown by the player; a property write has no reply to carry it
    }
    m_commandDone(false);
}

QString MprisPlayerAdaptor::loopStatus() const
{
    return m_control.loopsTrack() ? QStringLiteral("Track") : QStringLiteral("None");
}

// With one file at a time, the playlist is that file; other values change nothing.
void MprisPlayerAdaptor::setLoopStatus(const QString& status)
{
    if (status == QStringLiteral("None"))
        m_control.setLoopsTrack(false);
    else if (status == QStringLiteral("Track") || status == QStringLiteral("Playlist"))
        m_control.setLoopsTrack(true);
    else
        return;
    m_commandDone(false);
}

double MprisPlayerAdaptor::minimumRate() const
{
    return kSlowestRate;
}

double MprisPlayerAdaptor::maximumRate() const
{
    return kFastestRate;
}

double MprisPlayerAdaptor::volume() const
{
    return m_control.volume();
}

// A property write has no reply to carry an error: a value that is not a
// number (NaN) changes nothing.
void MprisPlayerAdaptor::setVolume(double volume)
{
    if (std::isnan(volume))
        return;
    m_control.setVolume(std::clamp(volume, 0.0, 1.0));
    m_commandDone(false);
}

qlonglong MprisPlayerAdaptor::position() const
{
    return duration_cast<microseconds>(m_control.position()).count();
}

// The same file keeps its id, so a SetPosition meant for it still lands.
QDBusObjectPath MprisPlayerAdaptor::trackId() const
{
    if (!m_control.hasMedia())
        return QDBusObjectPath(kNoTrack);
    const QUrl url = mediaUrl(m_control);
    const QByteArray digest =
        QCryptographicHash::hash((url.isLocalFile() ? url.toLocalFile() : url.toString()).toUtf8(),
                                 QCryptographicHash::Sha1);
    return QDBusObjectPath(QStringLiteral("/io/github/tarnview/Tarnview/track/") +
                           QString::fromLatin1(digest.left(8).toHex()));
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    QVariantMap metadata{{QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId())}};
    if (!m_control.hasMedia())
        return metadata;
    const QUrl url = mediaUrl(m_control);
    // A web address's name is the last segment of its path, else its host.
    const QString name = url.fileName().isEmpty() ? url.host() : url.fileName();
    metadata.insert(QStringLiteral("mpris:length"),
                    qlonglong(duration_cast<microseconds>(m_control.length()).count()));
    const MprisPlayerControl::Tags tags = m_control.tags();
    metadata.insert(QStringLiteral("xesam:title"),
                    tags.title.empty() ? name : QString::fromStdString(tags.title));
    if (!tags.artist.empty())
        metadata.insert(QStringLiteral("xesam:artist"),
                        QStringList{QString::fromStdString(tags.artist)});
    if (!tags.album.empty())
        metadata.insert(QStringLiteral("xesam:album"), QString::fromStdString(tags.album));
    metadata.insert(QStringLiteral("xesam:url"), url.toString(QUrl::FullyEncoded));
    return metadata;
}

void MprisPlayerAdaptor::command(const QDBusMessage& call, const std::function<void()>& action,
                                 bool seeks)
{
    try {
        action();
    } catch (const std::exception& e) {
        // Nothing may cross Qt's event loop: every failure becomes the reply.
        replyError(call, QDBusError::Failed, QString::fromUtf8(e.what()));
    }
    m_commandDone(seeks);
}

void MprisPlayerAdaptor::replyError(const QDBusMessage& call, QDBusError::ErrorType type,
                                    const QString& text)
{
    call.setDelayedReply(true); // this error is the answer, not the empty one
    m_bus.send(call.createErrorReply(type, text));
}

void MprisPlayerAdaptor::Pause(const QDBusMessage& call)
{
    command(call, [this] { m_control.pause(); });
}

void MprisPlayerAdaptor::PlayPause(const QDBusMessage& call)
{
    command(call, [this] { m_control.playPause(); });
}

void MprisPlayerAdaptor::Stop(const QDBusMessage& call)
{
    command(call, [this] { m_control.stop(); });
}

// Without a next file the call does nothing, as the interface asks.
void MprisPlayerAdaptor::Next(const QDBusMessage& call)
{
    if (m_control.canGoNext())
        command(call, [this] { m_control.next(); });
}

void MprisPlayerAdaptor::Previous(const QDBusMessage& call)
{
    if (m_control.canGoPrevious())
        command(call, [this] { m_control.previous(); });
}

void MprisPlayerAdaptor::Play(const QDBusMessage& call)
{
    command(call, [this] { m_control.play(); });
}

// A place before the start means the start; one past the end would mean the
// next track, and there is none.
void MprisPlayerAdaptor::Seek(qlonglong Offset, const QDBusMessage& call)
{
    if (!m_control.hasMedia())
        return;
    // Any offset a client sends: far past either end saturates to that end.
    seekTo(std::max<qlonglong>(rtl::saturatingAdd(position(), Offset), 0), call);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position,
                                     const QDBusMessage& call)
{
    if (!m_control.hasMedia() || TrackId != trackId() || Position < 0)
        return;
    seekTo(Position, call);
}

void MprisPlayerAdaptor::seekTo(qlonglong target, const QDBusMessage& call)
{
    const microseconds place(target);
    if (place > m_control.length())
        return;
    command(
        call, [&] { m_control.seekTo(duration_cast<milliseconds>(place)); }, true);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri, const QDBusMessage& call)
{
    const QUrl url(Uri);
    if (const auto web = webUrl(url, m_control)) {
        command(call, [&] { m_control.openFile(web->toString(QUrl::FullyEncoded).toStdString()); });
        return;
    }
    if (!url.isLocalFile()) {
        QStringList web;
        for (const std::string& scheme : m_control.uriSchemes()) {
            if (scheme != "file")
                web << QString::fromStdString(scheme);
        }
        replyError(call, QDBusError::NotSupported,
                   QStringLiteral("Tarnview opens local files and web addresses (%1) only: %2")
                       .arg(web.join(QStringLiteral(", ")), Uri));
        return;
    }
    command(call, [&] { m_control.openFile(QFile::encodeName(url.toLocalFile()).toStdString()); });
}

} // namespace tarnview::shell
