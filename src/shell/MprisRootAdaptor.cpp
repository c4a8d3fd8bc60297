#include "shell/MprisRootAdaptor.h"

#include "shell/MprisPlayerControl.h"

namespace tarnview::shell {

MprisRootAdaptor::MprisRootAdaptor(QObject* service, MprisPlayerControl& control)
    : QDBusAbstractAdaptor(service), m_control(control)
{
}

// The types the desktop entry offers to open.
QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    return {
        QStringLiteral("video/x-msvideo"), QStringLiteral("video/mpeg"),
        QStringLiteral("video/quicktime"), QStringLiteral("audio/x-wav"),
        QStringLiteral("audio/mpeg"),      QStringLiteral("audio/midi"),
    };
}

void MprisRootAdaptor::Raise()
{
    m_control.raise();
}

// The reply leaves before the player closes, so the caller hears it.
void MprisRootAdaptor::Quit()
{
    QMetaObject::invokeMethod(
        this, [this] { m_control.quit(); }, Qt::QueuedConnection);
}

} // namespace tarnview::shell
