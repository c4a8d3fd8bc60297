/*
 * Stores the current picture under one lock and calls the sink under another, so that get() need
 * not wait for a slow sink.
 */
#include "media/engine/ShownFrame.h"

namespace tarnview::media {

void ShownFrame::show(const FramePtr& frame)
{
    if (!frame)
        return;
    m_cache.setFocus(frame->time);
    std::lock_guard sinkLock(m_sinkMutex);
    hand(frame);
}

void ShownFrame::showPassing(const FramePtr& frame)
{
    std::lock_guard sinkLock(m_sinkMutex);
    hand(frame);
}

bool ShownFrame::present(const FramePtr& frame, const std::function<bool()>& stillWanted)
{
    {
        std::lock_guard sinkLock(m_sinkMutex);
        // Asked under the sink lock, so a halt that first makes this false and then calls
        // finishHandOver() either prevents the picture or waits for it.
        if (!stillWanted())
            return false;
        hand(frame);
    }
    m_cache.setFocus(frame->time);
    return true;
}

void ShownFrame::hand(const FramePtr& frame)
{
    {
        std::lock_guard lock(m_mutex);
        m_frame = frame;
    }
    if (m_sink)
        m_sink->showFrame(frame);
}

void ShownFrame::finishHandOver()
{
    // Taking the lock is the whole wait: a present() already past its check holds it until the
    // sink returns.
    std::lock_guard sinkLock(m_sinkMutex);
}

ShownFrame::FramePtr ShownFrame::get() const
{
    std::lock_guard lock(m_mutex);
    return m_frame;
}

void ShownFrame::setSink(VideoSink* sink)
{
    std::lock_guard sinkLock(m_sinkMutex);
    m_sink = sink;
    // A null |sink| detaches; the stored frame stays for the next sink.
    if (const FramePtr frame = get(); m_sink && frame)
        m_sink->showFrame(frame);
}

bool ShownFrame::onScreen() const
{
    std::lock_guard sinkLock(m_sinkMutex);
    return !m_sink || m_sink->pictureOnScreen();
}

void ShownFrame::dropped()
{
    std::lock_guard sinkLock(m_sinkMutex);
    if (m_sink)
        m_sink->frameDropped();
}

} // namespace tarnview::media
