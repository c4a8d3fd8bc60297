#include "shell/MprisRootAdaptor.h"

#include "rtl/MediaFileTypes.h"
#include "shell/MprisPlayerControl.h"

namespace tarnview::shell {

MprisRootAdaptor::MprisRootAdaptor(QObject* service, MprisPlayerControl& control)
    : QDBusAbstractAdaptor(service), m_control(control)
{
}

QStringList MprisRootAdaptor::supportedUriSchemes() const
{
    QStringList schemes;
    for (const std::string& scheme : m_control.uriSchemes())
        schemes << QString::fromStdString(scheme);
    return schemes;
}

// The types the desktop entry offers to open.
QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    QStringList types;
    for (const std::string& type : MediaMimeTypes())
        types << QString::fromStdString(type);
    return types;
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
