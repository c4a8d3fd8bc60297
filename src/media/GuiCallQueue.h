#pragma once

#include <QObject>

#include <functional>

namespace tarnview::media {

// Runs calls on the GUI thread from its event loop: each exactly once, in the
// order posted, and never inside the code that posted it. Any thread may post.
// Calls still waiting when the queue is destroyed are dropped, so a queue that
// goes with what its calls use never runs one on something gone. Exceptions
// from a call go to the application, as for any event (DispatchEvent).
class GuiCallQueue {
public:
    // Made on the GUI thread: its calls run on the thread that made it.
    GuiCallQueue() = default;
    GuiCallQueue(const GuiCallQueue&) = delete;
    GuiCallQueue& operator=(const GuiCallQueue&) = delete;

    void post(std::function<void()> call);

private:
    QObject m_target; // Qt queues the calls to it and drops them with it
};

} // namespace tarnview::media
