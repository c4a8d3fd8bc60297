/*
 * Holds a playback place and a playing flag that move just when a call here sets them. Transport
 * and deinterlace requests are logged in calls before they take effect, so a refused step is
 * logged too. Ends and failures set the state first, then reach the listener on a short-lived
 * thread.
 */
#include "ScriptedDevice.h"

#include <algorithm>
#include <thread>

namespace tarnview::media::test {

void ScriptedDevice::play()
{
    calls.push_back("play");
    if (m_position >= m_media.length) {
        m_playing = false;
        reportFromAnotherThread(true);
        return;
    }
    m_playing = true;
}

void ScriptedDevice::halt()
{
    calls.push_back("halt");
    m_playing = false;
}

void ScriptedDevice::seek(Milliseconds target)
{
    calls.push_back("seek " + std::to_string(target.count()));
    m_position = std::clamp(target, Milliseconds{0}, m_media.length);
    m_playing = false;
}

void ScriptedDevice::step(int frames)
{
    calls.push_back("step " + std::to_string(frames));
    if (!hasVideo())
        return;
    // Negative frames step back. Three 40 ms frames from 9950 give 10070, held to a length of
    // 10000.
    m_position =
        std::clamp(m_position + frames * m_media.frameDuration, Milliseconds{0}, m_media.length);
    m_playing = false;
}

void ScriptedDevice::setDeinterlace(DeinterlaceMode mode)
{
    // Indexed by the enum's value, so the order must follow DeinterlaceMode.
    const char* const names[] = {"auto", "on", "off"};
    calls.push_back(std::string("deinterlace ") + names[static_cast<int>(mode)]);
}

void ScriptedDevice::playToEnd()
{
    m_position = m_media.length;
    m_playing = false;
    reportFromAnotherThread(true);
}

void ScriptedDevice::fail(const std::string& reason)
{
    m_playing = false;
    reportFromAnotherThread(false, MediaError{MediaErrorKind::CorruptData, "clip", reason});
}

void ScriptedDevice::reportFromAnotherThread(bool reachedEnd, MediaError error)
{
    std::thread reporter([&] {
        if (reachedEnd)
            m_listener.deviceReachedEnd();
        else
            m_listener.deviceFailed(error);
    });
    // The lambda captures this call's parameters by reference, so the thread must end before they
    // do.
    reporter.join();
}

} // namespace tarnview::media::test
