#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <functional>

namespace tarnview::shell {

class MprisPlayerControl;

// org.mpris.MediaPlayer2.Player: the transport, the place, the open track and
// the volume. Every command acts through the player's own handlers; a command
// that makes no sense in the player's state does nothing, as the interface
// asks. The next and previous tracks are the player's next and previous
// files; a client's rate is taken within the range the player plays.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ hasMedia)
    Q_PROPERTY(bool CanPause READ hasMedia)
    Q_PROPERTY(bool CanSeek READ hasMedia)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    // Runs after every command that reached the player; `seeked` tells
    // whether the command moved the place.
    using CommandDone = std::function<void(bool seeked)>;

    MprisPlayerAdaptor(QObject* service, QDBusConnection bus, MprisPlayerControl& control,
                       CommandDone commandDone);

    QString playbackStatus() const;
    double rate() const;
    void setRate(double rate);
    double minimumRate() const;
    double maximumRate() const;
    double volume() const;
    void setVolume(double volume);
    // "Track" while each file plays again after its end, else "None" (a
    // stretch looped inside the file is none of the interface's).
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    QVariantMap metadata() const;
    qlonglong position() const; // microseconds, as the interface counts
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool hasMedia() const;
    bool canControl() const { return true; }

    // The call's message comes last, for an error reply; it is not part of
    // the method's D-Bus signature.
public slots:
    void Next(const QDBusMessage& call);
    void Previous(const QDBusMessage& call);
    void Pause(const QDBusMessage& call);
    void PlayPause(const QDBusMessage& call);
    void Stop(const QDBusMessage& call);
    void Play(const QDBusMessage& call);
    void Seek(qlonglong Offset, const QDBusMessage& call);
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position, const QDBusMessage& call);
    void OpenUri(const QString& Uri, const QDBusMessage& call);

signals:
    void Seeked(qlonglong Position);

private:
    // Runs a command; its failure becomes the caller's error reply.
    void command(const QDBusMessage& call, const std::function<void()>& action, bool seeks = false);
    void seekTo(qlonglong microseconds, const QDBusMessage& call);
    void replyError(const QDBusMessage& call, QDBusError::ErrorType type, const QString& text);
    QDBusObjectPath trackId() const;

    QDBusConnection m_bus;
    MprisPlayerControl& m_control;
    CommandDone m_commandDone;
};

} // namespace tarnview::shell
