#pragma once

#include <QEvent>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace tarnview::media {

// Runs calls on the GUI thread from its event loop: each exactly once, in the
// order posted, and never inside the code that posted it. Any thread may post.
// Calls still waiting when the queue is destroyed are dropped, so a queue that
// goes with what its calls use never runs one on something gone. Exceptions
// from a call go to the application, as for any event (DispatchEvent).
// The calls wait under the queue's own lock and only a wakeup travels through
// Qt's event queue, so that the hand-over is one a thread checker can see.
class GuiCallQueue {
public:
    // Made on the GUI thread: its calls run on the thread that made it.
    GuiCallQueue() = default;
    GuiCallQueue(const GuiCallQueue&) = delete;
    GuiCallQueue& operator=(const GuiCallQueue&) = delete;

    void post(std::function<void()> call);

private:
    // Gets the wakeups; Qt drops those still on their way when it goes.
    class Target final : public QObject {
    public:
        explicit Target(GuiCallQueue& queue) : m_queue(queue) {}
        bool event(QEvent* event) override;

    private:
        GuiCallQueue& m_queue;
    };

    void runWaiting(); // GUI thread

    static inline const QEvent::Type kWakeup =
        static_cast<QEvent::Type>(QEvent::registerEventType());

    std::mutex m_mutex;                        // leaf lock, besides Qt's posting
    std::deque<std::function<void()>> m_calls; // guarded by m_mutex
    bool m_wakeupPosted = false;               // guarded by m_mutex
    // Expires with the queue, which a call it runs may destroy.
    const std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    Target m_target{*this}; // last: goes first, with its wakeups
};

} // namespace tarnview::media
