/*
 * Keeps the playback state of one device and settles the notice of a running Play. Commands act on
 * the device first, then go through enter(), which ends the old Play's notice before changing
 * state; completed() then posts the command's own. So a superseded Play is always reported before
 * the command that replaced it.
 */
#include "media/Transport.h"

namespace tarnview::media {

Transport::Transport(std::unique_ptr<MediaDevice> device,
                     std::function<void(TMPNotifyValues value)> notice,
                     std::function<void()> modeChanged)
    : m_device(std::move(device)), m_notice(std::move(notice)), m_modeChanged(std::move(modeChanged))
{
}

Transport::~Transport()
{
    if (const auto* playing = std::get_if<Playing>(&m_state); playing && playing->noticeWanted)
        m_notice(nvAborted);
}

TMPModes Transport::mode() const
{
    if (isPlaying())
        return mpPlaying;
    if (std::holds_alternative<Paused>(m_state))
        return mpPaused;
    return mpStopped;
}

void Transport::play(NoticeRequest request)
{
    if (atEnd())
        m_device->seek(Milliseconds{0});
    // A second Play leaves a running device alone and only takes over the notice, ending the first
    // one as superseded.
    if (!m_device->playing())
        m_device->play();
    enter(Playing{request.value_or(true)}, nvSuperseded);
}

void Transport::pause(NoticeRequest request)
{
    if (isPlaying()) {
        m_device->halt();
        enter(Paused{}, nvAborted);
        completed(request, false);
    } else if (std::holds_alternative<Paused>(m_state)) {
        m_device->play();
        enter(Playing{request.value_or(true)}, nvSuperseded);
    } else {
        completed(request, false);
    }
}

void Transport::stop(NoticeRequest request)
{
    m_device->halt();
    // atEnd() still sees the old state here, so Stop at the end stays Ended and the next Play
    // rewinds.
    enter(atEnd() ? State{Ended{}} : State{Stopped{}}, nvAborted);
    completed(request, false);
}

void Transport::seek(Milliseconds target, NoticeRequest request)
{
    m_device->seek(target);
    // Uses the position read back, not the target, which may lie outside the media.
    enter(stoppedAt(m_device->position()), nvSuperseded);
    completed(request, false);
}

void Transport::step(int frames, NoticeRequest request)
{
    // Without video, or with 0 frames, a running Play carries on undisturbed.
    if (m_device->hasVideo() && frames != 0) {
        m_device->step(frames);
        enter(stoppedAt(m_device->position()), nvSuperseded);
    }
    completed(request, false);
}

void Transport::reachedEnd()
{
    // After a seek and a new Play the device is playing again, so an end report queued earlier
    // fails this test.
    if (isPlaying() && !m_device->playing())
        enter(Ended{}, nvSuccessful);
}

void Transport::failed()
{
    if (isPlaying() && !m_device->playing())
        enter(Stopped{}, nvFailure);
}

void Transport::enter(State next, TMPNotifyValues runningPlayEnds)
{
    if (const auto* playing = std::get_if<Playing>(&m_state); playing && playing->noticeWanted)
        m_notice(runningPlayEnds);
    m_state = next;
    m_modeChanged();
}

void Transport::completed(NoticeRequest request, bool asksByDefault)
{
    if (request.value_or(asksByDefault))
        m_notice(nvSuccessful);
}

bool Transport::atEnd() const
{
    return std::holds_alternative<Ended>(m_state) || m_device->position() >= m_device->length();
}

Transport::State Transport::stoppedAt(Milliseconds place) const
{
    if (place >= m_device->length())
        return Ended{};
    return Holding{};
}

bool Transport::holdsPlace() const
{
    return std::holds_alternative<Holding>(m_state) || std::holds_alternative<Ended>(m_state);
}

} // namespace tarnview::media
