#include "media/engine/ShownFrame.h"

namespace tarnview::media {

void ShownFrame::show(const FramePtr& frame)
{
    if (!frame)
        return;
    m_cache.setFocus(frame->time);
    hand(frame);
}

void ShownFrame::showPassing(const FramePtr& frame)
{
    hand(frame);
}

void ShownFrame::hand(const FramePtr& frame)
{
    std::lock_guard lock(m_mutex);
    m_frame = frame;
    if (m_sink)
        m_sink->showFrame(frame);
}

ShownFrame::FramePtr ShownFrame::get() const
{
    std::lock_guard lock(m_mutex);
    return m_frame;
}

void ShownFrame::setSink(VideoSink* sink)
{
    std::lock_guard lock(m_mutex);
    m_sink = sink;
    if (m_sink && m_frame)
        m_sink->showFrame(m_frame);
}

bool ShownFrame::onScreen() const
{
    std::lock_guard lock(m_mutex);
    return !m_sink || m_sink->pictureOnScreen();
}

void ShownFrame::dropped()
{
    std::lock_guard lock(m_mutex);
    if (m_sink)
        m_sink->frameDropped();
}

} // namespace tarnview::media
