#include "media/TMediaPlayer.h"

#include "media/DeviceReportEvent.h"
#include "media/DeviceReportPoster.h"
#include "media/EventReceiver.h"
#include "media/MediaButtonBar.h"
#include "media/NoticeEvent.h"
#include "media/Transport.h"
#include "media/video/VideoSurface.h"
#include "rtl/Exception.h"
#include "ui/TApplication.h"

#include <QCoreApplication>

#include <algorithm>

using namespace tarnview::media;

namespace {

constexpr int kDefaultWidth = 240;
constexpr int kDefaultHeight = 30;

} // namespace

// The listener goes after the device it listens to.
struct TMediaPlayer::OpenDevice {
    std::unique_ptr<DeviceReportPoster> reports;
    std::unique_ptr<Transport> transport;
};

TMediaPlayer::TMediaPlayer(TWinControl* parent) : TMediaPlayer(parent, new MediaButtonBar) {}

TMediaPlayer::TMediaPlayer(TWinControl* parent, MediaButtonBar* bar)
    : TWinControl(parent, bar), m_bar(bar),
      m_receiver(
          std::make_unique<EventReceiver>([this](QEvent& event) { return handleEvent(event); })),
      m_factory(DeviceFactory::standard())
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
    m_open.reset();
    delete m_surface.data();
}

void TMediaPlayer::Open()
{
    const NoticeRequest request = takeNotifyRequest();
    closeDevice();
    auto reports = std::make_unique<DeviceReportPoster>(*m_receiver, ++m_generation);
    auto device = m_factory.open(std::filesystem::path(m_fileName), *reports);
    if (const auto* error = std::get_if<MediaError>(&device)) {
        if (request.value_or(false))
            postNotice(nvFailure);
        m_errorMessage = error->text();
        throw Exception(m_errorMessage);
    }
    m_open = std::make_unique<OpenDevice>(OpenDevice{
        std::move(reports),
        std::make_unique<Transport>(std::move(std::get<0>(device)),
                                    static_cast<TransportObserver&>(*this)),
    });
    MediaDevice& opened = m_open->transport->device();
    m_frameCount = static_cast<int>(opened.length().count() / 10);
    if (opened.hasVideo()) {
        opened.setVideoSink(&m_pictures);
        attachSurface();
    }
    refreshButtons();
    if (request.value_or(false))
        postNotice(nvSuccessful);
}

void TMediaPlayer::Close()
{
    const NoticeRequest request = takeNotifyRequest();
    closeDevice();
    if (request.value_or(false))
        postNotice(nvSuccessful);
}

void TMediaPlayer::Play()
{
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
    return static_cast<int>(m_open->transport->device().position().count());
}

void TMediaPlayer::SetPosition(int position)
{
    const NoticeRequest request = takeNotifyRequest();
    transport().seek(Milliseconds{std::max(position, 0)}, request);
}

int TMediaPlayer::Length() const
{
    return static_cast<int>(transport().device().length().count());
}

TMPModes TMediaPlayer::Mode() const
{
    return m_open ? m_open->transport->mode() : mpNotReady;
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
    return m_autoEnable ? buttonsForMode() : m_enabledButtons;
}

void TMediaPlayer::SetEnabledButtons(TButtonSet buttons)
{
    m_enabledButtons = buttons;
    refreshButtons();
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

Transport& TMediaPlayer::transport() const
{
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
    delete m_surface.data();
    m_open.reset();
    m_pictures.clear();
    m_displayRect = {};
    refreshButtons();
}

// A surface of its own for every display: a new window means a new GL context.
void TMediaPlayer::attachSurface()
{
    delete m_surface.data();
    if (!m_display || !videoOpen())
        return;
    const VideoSize natural = m_open->transport->device().naturalSize();
    m_displayRect = {0, 0, natural.width, natural.height};
    m_surface = createVideoSurface(*m_display->Widget(), m_pictures);
    placeSurface();
    m_surface->show();
}

void TMediaPlayer::placeSurface()
{
    if (!m_surface)
        return;
    m_surface->setGeometry(m_displayRect.Left, m_displayRect.Top,
                           std::max(m_displayRect.Width(), 0), std::max(m_displayRect.Height(), 0));
}

void TMediaPlayer::buttonClicked(TMPBtnType button)
{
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

bool TMediaPlayer::handleEvent(QEvent& event)
{
    if (event.type() == NoticeEvent::kType) {
        m_notifyValue = static_cast<NoticeEvent&>(event).value();
        if (OnNotify)
            DispatchEvent([this] { OnNotify(this); });
        return true;
    }
    if (event.type() == DeviceReportEvent::kType) {
        const auto& report = static_cast<DeviceReportEvent&>(event);
        if (!m_open || report.generation() != m_generation)
            return true; // from a device closed since
        if (report.kind() == DeviceReportEvent::Kind::ReachedEnd) {
            m_open->transport->reachedEnd();
        } else {
            m_errorMessage = report.error().text();
            m_open->transport->failed();
        }
        return true;
    }
    return false;
}

void TMediaPlayer::postNotice(TMPNotifyValues value)
{
    QCoreApplication::postEvent(m_receiver.get(), new NoticeEvent(value));
}

void TMediaPlayer::modeChanged()
{
    refreshButtons();
}
