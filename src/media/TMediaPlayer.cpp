/*
 * Drives one open media device for a control with a row of buttons. A command takes the pending
 * notify request and passes it to the Transport, whose notices come back through postNotice() and
 * reach OnNotify from a queue. The device's own reports are queued to the GUI thread too, while
 * its pictures go to m_pictures, from which a surface on the display window draws them. Opening
 * from the web runs an event loop inside Open(), so other handlers can call into the control
 * meanwhile; until it ends m_open is empty and transport() throws EAbort.
 */
#include "media/TMediaPlayer.h"

#include "media/MediaButtonBar.h"
#include "media/OpenWorker.h"
#include "media/Transport.h"
#include "media/device/HeaderLimits.h"
#include "media/device/WebAddress.h"
#include "media/video/VideoSurface.h"
#include "rtl/Exception.h"
#include "ui/TApplication.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

using namespace tarnview::media;

namespace {

constexpr int kDefaultWidth = 240;
constexpr int kDefaultHeight = 30;

} // namespace

// The open device and the reports it makes on its own threads, which run on
// the GUI thread later. Its queue goes with it, so a report from a device
// closed since never arrives.
struct TMediaPlayer::OpenDevice final : DeviceListener {
    explicit OpenDevice(TMediaPlayer& owner) : control(owner) {}

    void deviceReachedEnd() override
    {
        reports.post([this] { transport->reachedEnd(); });
    }
    void deviceFailed(MediaError error) override
    {
        // The message is stored before failed() runs, so a handler told of the failure already
        // finds it.
        reports.post([this, error = std::move(error)] {
            control.m_errorMessage = error.text();
            transport->failed();
            // Media from a web server that stops for good says why, in the
            // error box an open's failure gets: the picture would just stand
            // still. Shown from the event loop, never inside this report.
            if (error.kind == MediaErrorKind::NetworkFailure)
                QTimer::singleShot(
                    0, [text = error.text()] { Application->ShowException(Exception(text)); });
        });
    }
    void deviceBuffering(int percent) override
    {
        reports.post([this, percent] { control.bufferingChanged(percent); });
    }

    TMediaPlayer& control;
    // For media from the web: the open, whose relay of the reports outlives the device.
    std::unique_ptr<OpenWorker> opener;
    GuiCallQueue reports;
    std::unique_ptr<Transport> transport; // after the queue: the device goes first
};

TMediaPlayer::TMediaPlayer(TWinControl* parent) : TMediaPlayer(parent, new MediaButtonBar) {}

TMediaPlayer::TMediaPlayer(TWinControl* parent, MediaButtonBar* bar)
    : TWinControl(parent, bar), m_bar(bar), m_factory(DeviceFactory::standard())
{
    m_bar->onButtonClicked = [this](TMPBtnType button) {
        DispatchEvent([this, button] { buttonClicked(button); });
    };
    refreshButtons();
    SetBounds(Left(), Top(), kDefaultWidth, kDefaultHeight);
    m_bar->fitButtons(QSize(Width(), Height()));
}

TMediaPlayer::~TMediaPlayer()
{
    // The device has m_pictures as its sink and reports to this control, so it is closed here,
    // while those members still exist.
    m_open.reset();
    delete m_surface.data();
}

void TMediaPlayer::Open()
{
    // The wait of a web open runs event handlers, and one of them may call Open() again. That call
    // ends before it takes the notify request or touches the device.
    if (Opening())
        throw EAbort();
    const NoticeRequest request = takeNotifyRequest();
    // The device before goes first, so an open that fails leaves the control with no device rather
    // than with the old one.
    closeDevice();
    auto open = std::make_unique<OpenDevice>(*this);
    const bool fromWeb = isWebAddress(m_fileName);
    auto device =
        fromWeb ? openFromWeb(*open) : m_factory.open(std::filesystem::path(m_fileName), *open);
    // A missing opener is the sign of a wait broken off. It is tested before the error in
    // |device|, so that breaking off gives nvAborted and EAbort and leaves m_errorMessage alone.
    if (fromWeb && !open->opener) { // broken off
        if (request.value_or(false))
            postNotice(nvAborted);
        throw EAbort();
    }
    if (const auto* error = std::get_if<MediaError>(&device)) {
        if (request.value_or(false))
            postNotice(nvFailure);
        m_errorMessage = error->text();
        throw Exception(m_errorMessage);
    }
    open->transport = std::make_unique<Transport>(
        std::move(std::get<0>(device)), [this](TMPNotifyValues value) { postNotice(value); },
        [this] { refreshButtons(); });
    // Up to here the new device belongs to the local |open|, and an exception destroys it with
    // that. From here on the control's methods see it.
    m_open = std::move(open);
    MediaDevice& opened = m_open->transport->device();
    // The distance of Step() and Back() is a tenth of the length in milliseconds: 60000 gives
    // 6000. The division drops the rest, so a length under 10 gives 0.
    m_frameCount = controlMilliseconds(opened.length()) / 10;
    m_deinterlace = DeinterlaceMode::Auto; // as the device opens
    applyVolume();
    // A loop start belongs to the file before and is forgotten, while the volume and the looping
    // of the whole file are settings of the control and are given to each new device.
    m_loopStart.reset();
    opened.setLoopFile(m_loopFile);
    if (opened.hasVideo()) {
        opened.setVideoSink(&m_pictures);
        showSubtitles();
        attachSurface();
    }
    refreshButtons();
    if (request.value_or(false))
        postNotice(nvSuccessful);
}

void TMediaPlayer::Close()
{
    if (m_waitingOpen)
        m_waitingOpen->quit(); // Open breaks the open off once its wait returns
    // While an open waits there is no device left to close, and closeDevice() returns at once; the
    // request is still answered.
    const NoticeRequest request = takeNotifyRequest();
    closeDevice();
    if (request.value_or(false))
        postNotice(nvSuccessful);
}

void TMediaPlayer::Play()
{
    // Taken before transport() can throw, so a Play() without a device does not leave its request
    // to the next command. The other commands keep the same order.
    const NoticeRequest request = takeNotifyRequest();
    transport().play(request);
}

void TMediaPlayer::Pause()
{
    const NoticeRequest request = takeNotifyRequest();
    transport().pause(request);
}

void TMediaPlayer::Stop()
{
    const NoticeRequest request = takeNotifyRequest();
    transport().stop(request);
}

void TMediaPlayer::Next()
{
    const NoticeRequest request = takeNotifyRequest();
    Transport& open = transport();
    // The end of the file is reached by a seek to its full length, as Previous() reaches the start
    // by a seek to 0.
    open.seek(open.device().length(), request);
}

void TMediaPlayer::Previous()
{
    const NoticeRequest request = takeNotifyRequest();
    transport().seek(Milliseconds{0}, request);
}

void TMediaPlayer::Step()
{
    const NoticeRequest request = takeNotifyRequest();
    transport().step(m_frameCount, request);
}

void TMediaPlayer::Back()
{
    const NoticeRequest request = takeNotifyRequest();
    transport().step(-m_frameCount, request);
}

int TMediaPlayer::Position() const
{
    if (!m_open)
        return 0;
    return controlMilliseconds(m_open->transport->device().position());
}

void TMediaPlayer::SetPosition(int position)
{
    // Setting the position is a command like Play(): it consumes the notify request and throws
    // when nothing is open.
    const NoticeRequest request = takeNotifyRequest();
    transport().seek(Milliseconds{position}, request);
}

int TMediaPlayer::Length() const
{
    // Throws without a device, unlike Position(), which then gives 0.
    return controlMilliseconds(transport().device().length());
}

TMPModes TMediaPlayer::Mode() const
{
    // During the wait of a web open this is mpNotReady as well, because m_open is set only after
    // the wait.
    return m_open ? m_open->transport->mode() : mpNotReady;
}

bool TMediaPlayer::HoldsPlace() const
{
    return m_open && m_open->transport->holdsPlace();
}

TMPDevCapsSet TMediaPlayer::Capabilities() const
{
    if (!m_open)
        return {};
    if (videoOpen())
        return {mpCanPlay, mpCanStep, mpUsesWindows};
    return {mpCanPlay};
}

void TMediaPlayer::SetDisplay(TWinControl* display)
{
    m_display = display;
    // Builds the surface anew in the new window, or only removes the old one when |display| is
    // null. With a video open, a new display also sets DisplayRect back to the natural size.
    attachSurface();
}

TRect TMediaPlayer::DisplayRect() const
{
    return videoOpen() ? m_displayRect : TRect{};
}

void TMediaPlayer::SetDisplayRect(const TRect& rect)
{
    if (!videoOpen())
        return;
    m_displayRect = rect;
    // Right and Bottom both 0 ask for the natural size at the given corner: {10, 20, 0, 0} with a
    // 640x360 video becomes {10, 20, 650, 380}. If only one of them is 0, the rectangle is taken
    // as it stands.
    if (rect.Right == 0 && rect.Bottom == 0) {
        const VideoSize natural = m_open->transport->device().naturalSize();
        m_displayRect = {rect.Left, rect.Top, rect.Left + natural.width, rect.Top + natural.height};
    }
    placeSurface();
}

void TMediaPlayer::SetVisibleButtons(TButtonSet buttons)
{
    m_visibleButtons = buttons;
    m_bar->setVisibleButtons(buttons);
}

void TMediaPlayer::SetAutoEnable(bool autoEnable)
{
    m_autoEnable = autoEnable;
    refreshButtons();
}

TButtonSet TMediaPlayer::EnabledButtons() const
{
    // With AutoEnable on, the set given to SetEnabledButtons() is kept but has no effect until
    // AutoEnable is turned off.
    return m_autoEnable ? buttonsForMode() : m_enabledButtons;
}

void TMediaPlayer::SetEnabledButtons(TButtonSet buttons)
{
    m_enabledButtons = buttons;
    refreshButtons();
}

MediaTags TMediaPlayer::Tags() const
{
    return m_open ? m_open->transport->device().tags() : MediaTags{};
}

std::shared_ptr<const VideoFrame> TMediaPlayer::ShownFrame() const
{
    return videoOpen() ? m_pictures.latest() : nullptr;
}

std::shared_ptr<SubtitleSource> TMediaPlayer::ShownSubtitles() const
{
    return videoOpen() && m_subtitlesVisible ? m_open->transport->device().subtitles() : nullptr;
}

VideoSize TMediaPlayer::NaturalSize() const
{
    return videoOpen() ? m_open->transport->device().naturalSize() : VideoSize{};
}

std::vector<tarnview::media::MediaChapter> TMediaPlayer::Chapters() const
{
    return m_open ? m_open->transport->device().chapters()
                  : std::vector<tarnview::media::MediaChapter>{};
}

std::vector<MediaTrack> TMediaPlayer::AudioTracks() const
{
    return m_open ? m_open->transport->device().audioTracks() : std::vector<MediaTrack>{};
}

int TMediaPlayer::AudioTrack() const
{
    return m_open ? m_open->transport->device().audioTrack() : -1;
}

void TMediaPlayer::SetAudioTrack(int index)
{
    if (m_open)
        m_open->transport->device().selectAudioTrack(index);
}

double TMediaPlayer::Speed() const
{
    return m_open ? m_open->transport->device().speed() : 1.0;
}

void TMediaPlayer::SetSpeed(double speed)
{
    // Without a device the call does nothing and the speed is not remembered for the next open.
    // The audio track, the subtitle track, both delays and SetLoop() work the same way.
    if (m_open)
        m_open->transport->device().setSpeed(speed);
}

int TMediaPlayer::AudioDelay() const
{
    return m_open ? static_cast<int>(m_open->transport->device().audioDelay().count()) : 0;
}

void TMediaPlayer::SetAudioDelay(int milliseconds)
{
    if (m_open)
        m_open->transport->device().setAudioDelay(tarnview::media::Milliseconds{milliseconds});
}

int TMediaPlayer::SubtitleDelay() const
{
    return m_open ? static_cast<int>(m_open->transport->device().subtitleDelay().count()) : 0;
}

void TMediaPlayer::SetSubtitleDelay(int milliseconds)
{
    if (m_open)
        m_open->transport->device().setSubtitleDelay(tarnview::media::Milliseconds{milliseconds});
}

std::optional<tarnview::media::LoopSpan> TMediaPlayer::Loop() const
{
    return m_open ? m_open->transport->device().loop() : std::nullopt;
}

void TMediaPlayer::SetLoop(std::optional<tarnview::media::LoopSpan> span)
{
    if (m_open)
        m_open->transport->device().setLoop(span);
}

void TMediaPlayer::SetLoopStart(std::optional<int> milliseconds)
{
    // Stored even without a device, but Open() clears it, so it has to be set after the file is
    // open.
    m_loopStart = milliseconds;
    if (milliseconds && m_open)
        m_open->transport->device().prepareLoopStart(tarnview::media::Milliseconds{*milliseconds});
}

void TMediaPlayer::SetLoopFile(bool on)
{
    m_loopFile = on;
    if (m_open)
        m_open->transport->device().setLoopFile(on);
}

std::vector<MediaTrack> TMediaPlayer::SubtitleTracks() const
{
    return m_open ? m_open->transport->device().subtitleTracks() : std::vector<MediaTrack>{};
}

int TMediaPlayer::SubtitleTrack() const
{
    return m_open ? m_open->transport->device().subtitleTrack() : -1;
}

void TMediaPlayer::SetSubtitleTrack(int index)
{
    if (m_open)
        m_open->transport->device().selectSubtitleTrack(index);
}

void TMediaPlayer::SetSubtitlesVisible(bool visible)
{
    m_subtitlesVisible = visible;
    showSubtitles();
}

void TMediaPlayer::showSubtitles()
{
    m_pictures.subtitles().setSource(
        m_open && m_subtitlesVisible ? m_open->transport->device().subtitles() : nullptr);
}

void TMediaPlayer::SetDeinterlace(DeinterlaceMode mode)
{
    // Lasts for the open device only, since Open() sets the mode back to Auto.
    m_deinterlace = mode;
    if (m_open)
        m_open->transport->device().setDeinterlace(mode);
}

void TMediaPlayer::SetVolume(int percent)
{
    // Values outside the range are cut, so 130 becomes 100. Muting is a flag of its own and leaves
    // this number alone, so the old volume returns when the sound does.
    m_volume = std::clamp(percent, 0, 100);
    applyVolume();
}

void TMediaPlayer::SetMuted(bool muted)
{
    m_muted = muted;
    applyVolume();
}

void TMediaPlayer::setDeviceFactory(DeviceFactory factory)
{
    m_factory = std::move(factory);
}

void TMediaPlayer::Resized()
{
    TWinControl::Resized();
    m_bar->fitButtons(QSize(Width(), Height()));
}

// Waits in an event loop of its own, as a modal dialog does, until the open
// is done, Close quits the wait or the application ends. Broken off, the
// open is given up: its thread finishes alone and |open| has no opener.
Result<std::unique_ptr<MediaDevice>> TMediaPlayer::openFromWeb(OpenDevice& open)
{
    QEventLoop wait;
    // The loop is a local of this method, so the callback holds it through a QPointer and does
    // nothing once the loop is gone.
    open.opener = std::make_unique<OpenWorker>(m_factory, std::filesystem::path(m_fileName),
                                               [wait = QPointer<QEventLoop>(&wait)] {
                                                   if (wait)
                                                       wait->quit();
                                               });
    m_waitingOpen = &wait;
    // Runs on every way out, an exception included. Declared after |wait|, it is destroyed first,
    // so m_waitingOpen never points to a dead loop. It clears that pointer before posting the held
    // notices again, and Open() posts its own notice only afterwards.
    struct EndWait {
        TMediaPlayer& control;
        ~EndWait()
        {
            control.m_waitingOpen = nullptr;
            for (const TMPNotifyValues value : std::exchange(control.m_heldNotices, {}))
                control.postNotice(value);
            if (control.OnOpening)
                DispatchEvent([this] { control.OnOpening(&control, false); });
        }
    } endWait{*this};
    if (OnOpening)
        DispatchEvent([this] { OnOpening(this, true); });
    // A quit() that comes before exec() has no effect, so an open already finished must not enter
    // the loop.
    if (!(Application && Application->Terminated()) && !open.opener->finished())
        wait.exec();
    if (!open.opener->finished()) {
        // Dropping the opener tells Open() that the wait was broken off; the error returned below
        // only fills the result.
        open.opener.reset();
        return MediaError{MediaErrorKind::NetworkFailure, m_fileName, "opening was broken off"};
    }
    // The device gets |open| as its listener only here, after the loop. Open() sets the transport
    // before events run again, so a queued report finds it.
    return open.opener->take(open);
}

Transport& TMediaPlayer::transport() const
{
    // Asked before m_open, which is empty during the wait too and would give the wrong error.
    if (Opening())
        throw EAbort(); // the device is on its way; see Open
    if (!m_open)
        throw Exception("No MCI device open");
    return *m_open->transport;
}

// Notify applies to one command, and a command consumes it even when it fails.
NoticeRequest TMediaPlayer::takeNotifyRequest()
{
    return std::exchange(m_notifyRequest, std::nullopt);
}

bool TMediaPlayer::videoOpen() const
{
    return m_open && m_open->transport->device().hasVideo();
}

void TMediaPlayer::closeDevice()
{
    if (!m_open)
        return;
    // The surface draws from m_pictures and goes first, then the subtitle source that came from
    // the device. The pictures are cleared only once the device is gone, since until then it could
    // deliver another frame.
    delete m_surface.data();
    m_pictures.subtitles().setSource(nullptr);
    m_open.reset();
    m_pictures.clear();
    m_displayRect = {};
    refreshButtons();
    bufferingChanged(100); // a wait's end, if any, went with the device
}

void TMediaPlayer::bufferingChanged(int percent)
{
    // Repeated values are dropped, so closing a device that was not buffering does not raise
    // OnBuffering.
    if (percent == m_bufferingPercent)
        return;
    m_bufferingPercent = percent;
    if (OnBuffering)
        OnBuffering(this, percent);
}

void TMediaPlayer::applyVolume()
{
    if (m_open)
        m_open->transport->device().setVolume(tarnview::media::Volume{m_volume, m_muted});
}

// A surface of its own for every display: a new window means a new GL context.
void TMediaPlayer::attachSurface()
{
    delete m_surface.data();
    if (!m_display || !videoOpen())
        return;
    const VideoSize natural = m_open->transport->device().naturalSize();
    // Each new surface starts at the natural size in the corner of the display, so a rectangle of
    // the caller's own must be set after the display.
    m_displayRect = {0, 0, natural.width, natural.height};
    m_surface = createVideoSurface(*m_display->Widget(), m_pictures);
    placeSurface();
    m_surface->show();
}

void TMediaPlayer::placeSurface()
{
    if (!m_surface)
        return;
    // A rectangle with its edges the wrong way round has a negative width or height, which becomes
    // 0 here.
    m_surface->setGeometry(m_displayRect.Left, m_displayRect.Top,
                           std::max(m_displayRect.Width(), 0), std::max(m_displayRect.Height(), 0));
}

void TMediaPlayer::buttonClicked(TMPBtnType button)
{
    // Passed by reference: a handler that sets it to false keeps the button's own action from
    // running.
    bool DoDefault = true;
    if (OnClick)
        OnClick(this, button, DoDefault);
    if (DoDefault)
        runButtonAction(button);
}

void TMediaPlayer::runButtonAction(TMPBtnType button)
{
    switch (button) {
    case btPlay:
        return Play();
    case btPause:
        return Pause();
    case btStop:
        return Stop();
    case btNext:
        return Next();
    case btPrev:
        return Previous();
    case btStep:
        return Step();
    case btBack:
        return Back();
    case btRecord:
    case btEject:
        // No device records or ejects: the button asks for one and does no more.
        transport();
        return;
    }
}

// Which buttons make sense: nothing without a device; the place can always
// move; Play when not playing, Pause and Stop when playing or paused.
TButtonSet TMediaPlayer::buttonsForMode() const
{
    if (!m_open)
        return {};
    // A paused video ends up with all seven of these buttons; sound alone, while playing, has
    // Next, Prev, Pause and Stop.
    TButtonSet buttons{btNext, btPrev};
    if (videoOpen())
        buttons << btStep << btBack;
    switch (Mode()) {
    case mpPlaying:
        buttons << btPause << btStop;
        break;
    case mpPaused:
        buttons << btPlay << btPause << btStop;
        break;
    default:
        buttons << btPlay;
        break;
    }
    return buttons;
}

void TMediaPlayer::refreshButtons()
{
    m_bar->setEnabledButtons(EnabledButtons());
}

// A notice that comes due while an open waits is held until the wait is over:
// the handler that opens sees the notices of the commands it gave before the
// open after it has returned, as when opening never waits.
void TMediaPlayer::postNotice(TMPNotifyValues value)
{
    // Queued even on the GUI thread, so OnNotify never runs inside the command that caused it.
    // Whether an open waits is asked when the notice is delivered, not when it is posted.
    m_notices.post([this, value] {
        if (Opening()) {
            m_heldNotices.push_back(value);
            return;
        }
        // Set just before the handler runs, so with several notices queued each handler call reads
        // its own value.
        m_notifyValue = value;
        if (OnNotify)
            OnNotify(this);
    });
}
