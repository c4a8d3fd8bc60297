/*
 * Keeps one current picture behind a mutex and passes it on in one of two ways. A forwarder gets
 * each new picture at once, inside the call that stores it; without one, an event is posted to the
 * receiver, which fetches the picture with take(). m_taken records that the current picture was
 * handed over, and both the drop count and pictureOnScreen() rest on it.
 */
#include "media/video/FrameMailbox.h"

#include "media/video/FrameStatistics.h"

#include <QCoreApplication>

namespace tarnview::media {

FrameMailbox::FrameMailbox()
{
    // The counts are written at exit even when no frame ever came.
    FrameStatistics::counts();
}

void FrameMailbox::showFrame(std::shared_ptr<const VideoFrame> frame)
{
    // Declared before the lock, so it is destroyed after the mutex is unlocked: if this was the
    // last reference, the old frame is freed outside the lock.
    std::shared_ptr<const VideoFrame> replaced;
    const std::lock_guard lock(m_mutex);
    if (m_picture && !m_taken && m_receiver && m_picture != frame)
        FrameStatistics::frameDropped();
    replaced = std::exchange(m_picture, std::move(frame));
    m_taken = false;
    if (m_forwarder) {
        m_forwarder(m_picture);
        m_taken = true;
        return;
    }
    // Posting under the lock keeps the receiver alive: it unsets itself under
    // the same lock before it goes.
    if (m_receiver && !m_repaintPosted) {
        // Three new frames before the receiver calls take() post one event and count two drops.
        QCoreApplication::postEvent(m_receiver, new QEvent(kFrameArrived));
        m_repaintPosted = true;
    }
}

void FrameMailbox::frameDropped()
{
    FrameStatistics::frameDropped();
}

std::shared_ptr<const VideoFrame> FrameMailbox::take()
{
    const std::lock_guard lock(m_mutex);
    m_repaintPosted = false;
    m_taken = true;
    return m_picture;
}

std::shared_ptr<const VideoFrame> FrameMailbox::latest() const
{
    const std::lock_guard lock(m_mutex);
    return m_picture;
}

void FrameMailbox::setReceiver(QObject* receiver)
{
    const std::lock_guard lock(m_mutex);
    m_receiver = receiver;
    // A request still pending went to the former receiver; clearing the flag lets the next frame
    // post to the new one.
    m_repaintPosted = false;
}

bool FrameMailbox::pictureOnScreen() const
{
    const std::lock_guard lock(m_mutex);
    if (!m_picture)
        return true;
    if (m_forwarder)
        return !m_forwardedDrawn || m_forwardedDrawn();
    return !m_receiver || m_taken;
}

void FrameMailbox::setForwarder(Forwarder forwarder, std::function<bool()> drawn)
{
    Forwarder replaced;
    const std::lock_guard lock(m_mutex);
    replaced = std::exchange(m_forwarder, std::move(forwarder));
    m_forwardedDrawn = m_forwarder ? std::move(drawn) : nullptr;
    if (m_forwarder && m_picture) {
        m_forwarder(m_picture);
        m_taken = true;
    }
}

void FrameMailbox::clear()
{
    std::shared_ptr<const VideoFrame> released;
    const std::lock_guard lock(m_mutex);
    released = std::move(m_picture);
}

} // namespace tarnview::media
