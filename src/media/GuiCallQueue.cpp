#include "media/GuiCallQueue.h"

#include "ui/TApplication.h"

#include <QCoreApplication>

#include <utility>

namespace tarnview::media {

void GuiCallQueue::post(std::function<void()> call)
{
    const std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
    if (!m_wakeupPosted)
        postWakeup();
}

void GuiCallQueue::postWakeup()
{
    QCoreApplication::postEvent(&m_target, new QEvent(kWakeup));
    m_wakeupPosted = true;
}

// One call a wakeup, the next one's wakeup posted first: a call may destroy
// the queue, so nothing of it is touched once the call has begun.
void GuiCallQueue::runNext()
{
    std::function<void()> call;
    {
        const std::lock_guard lock(m_mutex);
        m_wakeupPosted = false;
        if (m_calls.empty())
            return;
        call = std::move(m_calls.front());
        m_calls.pop_front();
        if (!m_calls.empty())
            postWakeup();
    }
    DispatchEvent(call);
}

bool GuiCallQueue::Target::event(QEvent* event)
{
    if (event->type() != kWakeup)
        return QObject::event(event);
    m_queue.runNext();
    return true;
}

} // namespace tarnview::media
