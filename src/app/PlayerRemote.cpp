#include "app/PlayerRemote.h"

#include "media/MediaButtonBar.h"
#include "media/TMediaPlayer.h"
#include "media/device/WebAddress.h"
#include "player/FullPanel.h"
#include "player/PlayerKeys.h"
#include "player/TarnviewMain.h"
#include "rtl/Exception.h"
#include "ui/TApplication.h"
#include "ui/TMenuItem.h"
#include "ui/TTimer.h"
#include "ui/TTrackBar.h"

#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {

using std::chrono::milliseconds;

constexpr double kFullVolume = 100.0;

} // namespace

bool PlayerRemote::hasMedia() const
{
    return Form1->MediaPlayer1->Mode() != mpNotReady;
}

// Slow motion moves the place by timer while the device itself stands still.
bool PlayerRemote::slowMotion() const
{
    return Form1->Timer2->Enabled() && hasMedia() &&
           Form1->MediaPlayer1->Position() < Form1->MediaPlayer1->Length();
}

PlayerRemote::Status PlayerRemote::status() const
{
    switch (Form1->MediaPlayer1->Mode()) {
    case mpPlaying:
        return Status::Playing;
    case mpPaused:
        return slowMotion() ? Status::Playing : Status::Paused;
    default:
        if (slowMotion())
            return Status::Playing;
        // A frame stepped to, or the end, stays on screen with its place:
        // desktops show no place for a stopped player.
        return Form1->MediaPlayer1->HoldsPlace() ? Status::Paused : Status::Stopped;
    }
}

double PlayerRemote::rate() const
{
    return slowMotion() ? double(kSlowMotionStepMs) / kSlowMotionTickMs
                        : Form1->MediaPlayer1->Speed();
}

void PlayerRemote::setRate(double rate)
{
    Form1->Keys->SetSpeed(rate);
}

bool PlayerRemote::loopsTrack() const
{
    return Form1->MediaPlayer1->LoopFile();
}

void PlayerRemote::setLoopsTrack(bool on)
{
    Form1->Keys->SetLoopFile(on);
}

PlayerRemote::Tags PlayerRemote::tags() const
{
    const tarnview::media::MediaTags tags = Form1->MediaPlayer1->Tags();
    return {tags.title, tags.artist, tags.album};
}

double PlayerRemote::volume() const
{
    const TMediaPlayer& player = *Form1->MediaPlayer1;
    return player.Muted() ? 0.0 : player.Volume() / kFullVolume;
}

void PlayerRemote::setVolume(double volume)
{
    Form1->Keys->SetVolume(static_cast<int>(std::lround(volume * kFullVolume)));
}

milliseconds PlayerRemote::position() const
{
    return milliseconds(Form1->MediaPlayer1->Position());
}

milliseconds PlayerRemote::length() const
{
    return hasMedia() ? milliseconds(Form1->MediaPlayer1->Length()) : milliseconds{};
}

std::string PlayerRemote::filePath() const
{
    return hasMedia() ? Form1->MediaPlayer1->FileName() : std::string();
}

std::vector<std::string> PlayerRemote::uriSchemes() const
{
    std::vector<std::string> schemes{"file"};
    for (const std::string_view scheme : tarnview::media::kWebSchemes)
        schemes.emplace_back(scheme);
    return schemes;
}

bool PlayerRemote::playingVideo() const
{
    return status() == Status::Playing && Form1->ShowsVideo();
}

// The Pause item's tick says "paused by the user"; the control bar can play
// or pause behind its back, so the tick decides only where it agrees.
void PlayerRemote::play()
{
    if (!hasMedia() || status() == Status::Playing)
        return;
    if (Form1->pause->Checked())
        reported([] { Form1->pauseClick(Form1->pause); });
    else
        pressButton(btPlay);
}

void PlayerRemote::pause()
{
    if (status() != Status::Playing)
        return;
    if (Form1->pause->Checked())
        pressButton(btPause);
    else
        reported([] { Form1->pauseClick(Form1->pause); });
}

void PlayerRemote::playPause()
{
    if (status() == Status::Playing)
        pause();
    else
        play();
}

void PlayerRemote::stop()
{
    if (hasMedia())
        pressButton(btStop);
}

void PlayerRemote::seekTo(milliseconds position)
{
    reported([position] {
        Form1->TrackBar1->SetPosition(static_cast<int>(position.count()) / kTrackBarUnitMs);
        Form1->TrackBar1Change(Form1->TrackBar1);
    });
}

void PlayerRemote::openFile(const std::string& path)
{
    reported([&path] { Form1->OpenFromDesktop(path); });
}

bool PlayerRemote::canGoNext() const
{
    return Form1->HasNeighbour(1);
}

bool PlayerRemote::canGoPrevious() const
{
    return Form1->HasNeighbour(-1);
}

void PlayerRemote::next()
{
    reported([] { Form1->OpenNeighbour(1); });
}

void PlayerRemote::previous()
{
    reported([] { Form1->OpenNeighbour(-1); });
}

void PlayerRemote::raise()
{
    QWidget* window = (Form2->Visible() ? static_cast<TForm*>(Form2) : Form1)->Widget();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void PlayerRemote::quit()
{
    reported([] { Form1->Close1Click(Form1->Close1); });
}

// A press of the real button: nothing happens when it is disabled, and the
// control's OnClick runs before the button's action, as for the mouse.
void PlayerRemote::pressButton(TMPBtnType button)
{
    auto* bar = dynamic_cast<tarnview::media::MediaButtonBar*>(Form1->MediaPlayer1->Widget());
    bar->button(button)->click();
}

void PlayerRemote::reported(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const EAbort&) {
        // Quiet, as in the window: what the user broke off.
    } catch (const Exception& e) {
        QTimer::singleShot(0, [e] { Application->ShowException(e); });
        throw;
    }
}
