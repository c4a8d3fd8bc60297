#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusPendingCallWatcher;

#include <cstdint>
#include <optional>

namespace tarnview::shell {

// Holds an org.freedesktop.ScreenSaver inhibition on the session bus while
// asked to, so the screen neither blanks nor locks during a video. Without a
// bus, or without a screen saver on it, nothing happens. Calls never block
// the GUI thread, except the release in the destructor, which waits briefly
// so the inhibition does not outlive the player.
class ScreenSaverInhibitor : public QObject {
public:
    explicit ScreenSaverInhibitor(QDBusConnection bus = QDBusConnection::sessionBus());
    ~ScreenSaverInhibitor() override;

    void setInhibited(bool inhibited);
    bool held() const { return m_cookie.has_value(); }

private:
    void bringInLine();
    void inhibitAnswered();
    void release(std::uint32_t cookie, QDBus::CallMode mode);

    QDBusConnection m_bus;
    bool m_wanted = false;
    bool m_refused = false; // the last request failed: no retry until wanted anew
    QDBusPendingCallWatcher* m_asking = nullptr; // an Inhibit call on its way
    std::optional<std::uint32_t> m_cookie;
};

} // namespace tarnview::shell
