#include "app/DesktopIntegration.h"

namespace {

// How often the desktop hears of the player's state: often enough that a
// media control's button and the screen saver follow a click at once.
constexpr int kFollowIntervalMs = 250;

} // namespace

DesktopIntegration::DesktopIntegration()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    QObject::connect(&m_watch, &QTimer::timeout, [this] { follow(); });
    m_watch.start(kFollowIntervalMs);
}

void DesktopIntegration::follow()
{
    m_mpris.refresh();
    m_screenSaver.setInhibited(m_remote.playingVideo());
}
