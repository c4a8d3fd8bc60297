/*
 * Brings the inhibition held on the bus in line with the one wanted. setInhibited records the
 * wish, bringInLine sends at most one Inhibit at a time, and inhibitAnswered stores the cookie or
 * the refusal and compares again. The cookie is what UnInhibit needs to lift the inhibition.
 */
#include "shell/ScreenSaverInhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

namespace tarnview::shell {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
// A screen saver that does not answer within this time is taken as absent.
constexpr int kCallTimeoutMs = 2000;

QDBusMessage screenSaverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QDBusConnection bus) : m_bus(std::move(bus)) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    // The pending answer may still bring a cookie that has to be given back, so it is awaited
    // here, with inhibitAnswered disconnected first.
    if (m_asking) {
        m_asking->disconnect(this);
        m_asking->waitForFinished();
        const QDBusPendingReply<std::uint32_t> reply = *m_asking;
        if (!reply.isError())
            m_cookie = reply.value();
    }
    if (m_cookie)
        release(*m_cookie, QDBus::Block);
}

void ScreenSaverInhibitor::setInhibited(bool inhibited)
{
    // Only dropping the wish clears a refusal; repeated calls with true send nothing after a
    // failure.
    if (!inhibited)
        m_refused = false;
    m_wanted = inhibited;
    bringInLine();
}

void ScreenSaverInhibitor::bringInLine()
{
    // While a call is pending nothing is sent; its answer comes back here.
    if (!m_bus.isConnected() || m_asking)
        return;
    if (m_wanted && !m_cookie && !m_refused) {
        QDBusMessage inhibit = screenSaverCall(QStringLiteral("Inhibit"));
        inhibit << QStringLiteral("Tarnview") << QStringLiteral("Playing a video");
        m_asking = new QDBusPendingCallWatcher(m_bus.asyncCall(inhibit, kCallTimeoutMs), this);
        connect(m_asking, &QDBusPendingCallWatcher::finished, this,
                &ScreenSaverInhibitor::inhibitAnswered);
    } else if (!m_wanted && m_cookie) {
        // The cookie is cleared as it is sent, so held() turns false at once and no second release
        // follows.
        release(*std::exchange(m_cookie, std::nullopt), QDBus::NoBlock);
    }
}

void ScreenSaverInhibitor::inhibitAnswered()
{
    const QDBusPendingReply<std::uint32_t> reply = *m_asking;
    // The watcher is still emitting finished, so it must not be deleted directly.
    m_asking->deleteLater();
    m_asking = nullptr;
    if (reply.isError())
        m_refused = true;
    else
        m_cookie = reply.value();
    // Playing may have stopped while the call was on its way.
    bringInLine();
}

void ScreenSaverInhibitor::release(std::uint32_t cookie, QDBus::CallMode mode)
{
    QDBusMessage message = screenSaverCall(QStringLiteral("UnInhibit"));
    message << cookie;
    if (mode == QDBus::Block)
        m_bus.call(message, QDBus::Block, kCallTimeoutMs);
    else
        m_bus.asyncCall(message, kCallTimeoutMs);
}

} // namespace tarnview::shell
