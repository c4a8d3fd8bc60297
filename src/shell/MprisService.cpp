/*
 * Mirrors the player onto the bus by comparing snapshots: the constructor takes the first, and
 * each refresh takes another, sends the differences and keeps it for the next comparison. Adaptors
 * owned by the service answer clients, and a command arriving through the player adaptor triggers
 * a refresh itself. While m_busName is empty, refresh only updates the stored snapshot and sends
 * nothing.
 */
#include "shell/MprisService.h"

#include "shell/MprisPlayerAdaptor.h"
#include "shell/MprisPlayerControl.h"
#include "shell/MprisRootAdaptor.h"

#include <QCoreApplication>
#include <QDBusMessage>

#include <cstdlib>

namespace tarnview::shell {

namespace {

using std::chrono::milliseconds;

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kBusName = QStringLiteral("org.mpris.MediaPlayer2.tarnview");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// A position further than this from where playing would have taken it was
// moved by a seek (the seek bar, a frame step, slow motion's steps are smaller).
constexpr milliseconds kJumpTolerance{1000};

} // namespace

MprisService::MprisService(MprisPlayerControl& control, QDBusConnection bus)
    : m_control(control), m_bus(std::move(bus))
{
    new MprisRootAdaptor(this, control);
    // Must exist before the first snapshot below, which reads the properties through it.
    m_player =
        new MprisPlayerAdaptor(this, m_bus, control, [this](bool seeked) { refresh(seeked); });
    m_last = snapshot();
    m_sinceLast.start();
    if (!m_bus.isConnected() || !m_bus.registerObject(kObjectPath, this))
        return;
    // The object is already registered, so a client that sees the name appear finds it in place.
    // With process ID 4242 the second try ends in .instance4242.
    for (const QString& name :
         {kBusName,
          kBusName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid())}) {
        if (m_bus.registerService(name)) {
            m_busName = name;
            return;
        }
    }
    m_bus.unregisterObject(kObjectPath);
}

MprisService::~MprisService()
{
    if (m_busName.isEmpty())
        return;
    m_bus.unregisterService(m_busName);
    m_bus.unregisterObject(kObjectPath);
}

MprisService::Snapshot MprisService::snapshot() const
{
    Snapshot now;
    // These must match the adaptor's Q_PROPERTY names, which property() looks up at run time.
    // Position stays out because it moves throughout play; refresh() reports its jumps through
    // Seeked.
    for (const char* name : {"PlaybackStatus", "Metadata", "CanPlay", "CanPause", "CanSeek",
                             "CanGoNext", "CanGoPrevious", "Rate", "Volume", "LoopStatus"})
        now.properties.insert(QString::fromLatin1(name), m_player->property(name));
    now.position = m_control.position();
    now.playing = m_player->playbackStatus() == QStringLiteral("Playing");
    return now;
}

void MprisService::refresh(bool seeked)
{
    Snapshot now = snapshot();
    const auto elapsed = milliseconds(m_sinceLast.restart());
    if (m_busName.isEmpty()) {
        m_last = std::move(now);
        return;
    }
    QVariantMap changed;
    for (auto it = now.properties.cbegin(); it != now.properties.cend(); ++it) {
        if (m_last.properties.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    if (!changed.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createSignal(
            kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        signal << kPlayerInterface << changed << QStringList();
        m_bus.send(signal);
    }
    const bool sameTrack = !changed.contains(QStringLiteral("Metadata"));
    // After 500 ms of play from 10000 the expected place is 10500: 12000 is 1500 off and counts as
    // a jump, 11200 is 700 off and does not. A changed track moves the place anyway, so there only
    // a command's own seek is signalled.
    const milliseconds expected = m_last.position + (m_last.playing ? elapsed : milliseconds{});
    const bool jumped = std::abs((now.position - expected).count()) > kJumpTolerance.count();
    if (seeked || (sameTrack && jumped))
        emit m_player->Seeked(m_player->position());
    m_last = std::move(now);
}

} // namespace tarnview::shell
