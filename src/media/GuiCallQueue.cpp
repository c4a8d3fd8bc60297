#include "media/GuiCallQueue.h"

#include "ui/TApplication.h"

namespace tarnview::media {

void GuiCallQueue::post(std::function<void()> call)
{
    QMetaObject::invokeMethod(
        &m_target, [call = std::move(call)] { DispatchEvent(call); }, Qt::QueuedConnection);
}

} // namespace tarnview::media
