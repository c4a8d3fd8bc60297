/*
 * Presents a horizontal Qt slider as a track bar. Range, position, steps and marks live in the
 * slider and are read back from it; only the tick side and the hover and button flags are kept
 * here. User scrolling reaches OnChange by two paths: the slider's action signal through
 * userScrolled, and WidgetEvent, which adds the closing notice when a scroll key or the left
 * button is released. WidgetEvent also turns pointer moves into OnHover and pairs them with one
 * OnHoverEnd.
 */
#include "ui/TTrackBar.h"

#include "ui/KeyCodes.h"
#include "ui/MarkedSlider.h"
#include "ui/TApplication.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace {

// Tells which key releases close a scroll; the release of any other key must not run OnChange.
bool isScrollKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

TTrackBar::TTrackBar(TWinControl* parent) : TWinControl(parent, new MarkedSlider(Qt::Horizontal))
{
    // The base is built first, with the new slider as its widget, so the cast only restores the
    // type it was created with.
    m_slider = static_cast<MarkedSlider*>(Widget());
    // Without tracking, Qt reports moves only while a button is held, and those are the ones
    // OnHover leaves out.
    m_slider->setMouseTracking(true); // OnHover
    m_slider->setFocusPolicy(Qt::StrongFocus);
    m_slider->setRange(0, 10);
    m_slider->setPageStep(2);
    m_slider->setSingleStep(1);
    m_slider->setTickInterval(1);
    SetTickMarks(tmBottomRight);
    // Every user action on the slider passes through actionTriggered: keys,
    // clicks in the channel, the wheel and each move of a drag.
    QObject::connect(m_slider, &QSlider::actionTriggered, [this] { userScrolled(); });
}

int TTrackBar::Min() const
{
    return m_slider->minimum();
}

int TTrackBar::Max() const
{
    return m_slider->maximum();
}

void TTrackBar::SetMin(int value)
{
    // A new range may clamp the value; the blocker keeps that from being signalled as a change
    // until the scope ends.
    const QSignalBlocker quiet(m_slider);
    m_slider->setMinimum(value);
}

void TTrackBar::SetMax(int value)
{
    const QSignalBlocker quiet(m_slider);
    m_slider->setMaximum(value);
}

int TTrackBar::Position() const
{
    return m_slider->value();
}

void TTrackBar::SetPosition(int value)
{
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(value);
}

int TTrackBar::PageSize() const
{
    return m_slider->pageStep();
}

void TTrackBar::SetPageSize(int value)
{
    m_slider->setPageStep(value);
}

int TTrackBar::LineSize() const
{
    return m_slider->singleStep();
}

void TTrackBar::SetLineSize(int value)
{
    m_slider->setSingleStep(value);
}

int TTrackBar::Frequency() const
{
    return m_slider->tickInterval();
}

void TTrackBar::SetFrequency(int value)
{
    m_slider->setTickInterval(value);
}

void TTrackBar::SetTickMarks(TTickMark value)
{
    m_tickMarks = value;
    m_slider->setTickPosition(value == tmTopLeft ? QSlider::TicksAbove
                              : value == tmBoth  ? QSlider::TicksBothSides
                                                 : QSlider::TicksBelow);
}

const std::vector<int>& TTrackBar::Marks() const
{
    return m_slider->marks();
}

void TTrackBar::SetMarks(std::vector<int> positions)
{
    m_slider->setMarks(std::move(positions));
}

int TTrackBar::PositionAt(int x) const
{
    return m_slider->valueAt(x);
}

int TTrackBar::XOf(int position) const
{
    return m_slider->xOf(position);
}

void TTrackBar::hoverEnded()
{
    // Leave, Hide and a button press can follow one another; only the first after an OnHover gets
    // through.
    if (!m_hovering)
        return;
    // Cleared before the handler runs, so a handler that hides the bar does not cause a second
    // OnHoverEnd.
    m_hovering = false;
    if (OnHoverEnd)
        DispatchEvent([this] { OnHoverEnd(this); });
}

void TTrackBar::userScrolled()
{
    // Qt moves the value only after this signal; OnChange must see the new one.
    m_slider->setValue(m_slider->sliderPosition());
    if (OnChange)
        DispatchEvent([this] { OnChange(this); });
}

bool TTrackBar::WidgetEvent(QObject* watched, QEvent* event)
{
    if (watched == m_slider) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            char typed = TypedCharacter(*key);
            if (typed == 0 || !OnKeyPress)
                break;
            // The handler works on typed itself: if it leaves 0 there, the event counts as handled
            // and goes no further.
            DispatchEvent([&] { OnKeyPress(this, typed); });
            return typed == 0;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A held key produces auto-repeat releases too; skipping them leaves one closing
            // notice, at the real release.
            if (isScrollKey(key->key()) && !key->isAutoRepeat() && OnChange)
                DispatchEvent([this] { OnChange(this); });
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() != Qt::NoButton || !OnHover)
                break;
            m_hovering = true;
            const int x = mouse->position().toPoint().x();
            DispatchEvent([this, x] { OnHover(this, PositionAt(x), x); });
            break;
        }
        case QEvent::Leave:
        case QEvent::Hide:
            hoverEnded();
            break;
        case QEvent::MouseButtonPress:
            hoverEnded();
            // Pressing another button while the left one is held must not clear the flag, or the
            // left release would go unnoticed.
            m_mouseDown =
                m_mouseDown || static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            break;
        case QEvent::MouseButtonRelease:
            if (m_mouseDown && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                m_mouseDown = false;
                if (OnChange)
                    DispatchEvent([this] { OnChange(this); });
            }
            break;
        default:
            break;
        }
    }
    return TWinControl::WidgetEvent(watched, event);
}
