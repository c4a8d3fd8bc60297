#include "media/GuiCallQueue.h"

#include "ui/TApplication.h"

#include <QCoreApplication>

#include <utility>

namespace tarnview::media {

void GuiCallQueue::post(std::function<void()> call)
{
    const std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
    if (!std::exchange(m_wakeupPosted, true))
        QCoreApplication::postEvent(&m_target, new QEvent(kWakeup));
}

// Runs the calls waiting when the wakeup came; those they post come with the
// next. A call may destroy the queue: the rest are dropped then.
void GuiCallQueue::runWaiting()
{
    std::deque<std::function<void()>> calls;
    {
        const std::lock_guard lock(m_mutex);
        calls.swap(m_calls);
        m_wakeupPosted = false;
    }
    const std::weak_ptr<const bool> alive = m_alive;
    for (const auto& call : calls) {
        DispatchEvent(call);
        if (alive.expired())
            return;
    }
}

bool GuiCallQueue::Target::event(QEvent* event)
{
    if (event->type() != kWakeup)
        return QObject::event(event);
    m_queue.runWaiting();
    return true;
}

} // namespace tarnview::media
