/*
 * Builds one push button per TMPBtnType value and lays the visible ones side by side. The enum
 * value doubles as the index into the buttons and their names, so all of them must keep the enum's
 * order. A mouse click and the space key both end in the button's clicked signal, which calls
 * onButtonClicked. The focused button is only an index kept by the bar, so a change to it or to
 * the bar's keyboard focus has to be followed by showFocusCue to reach the screen.
 */
#include "media/MediaButtonBar.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>

namespace tarnview::media {

namespace {

constexpr int kIconSize = 16;

// Qt's style has no record and eject symbols: a red disc and the usual
// triangle over a bar.
QIcon drawnIcon(TMPBtnType type)
{
    QPixmap pixmap(kIconSize, kIconSize);
    // A new pixmap's content is undefined, so it is cleared before the shape is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (type == btRecord) {
        painter.setBrush(QColor(200, 0, 0));
        painter.drawEllipse(QRectF(3, 3, 10, 10));
    } else {
        painter.setBrush(QColor(40, 40, 40));
        QPainterPath triangle;
        triangle.moveTo(8, 2);
        triangle.lineTo(14, 9);
        triangle.lineTo(2, 9);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        painter.drawRect(QRectF(2, 11, 12, 3));
    }
    return QIcon(pixmap);
}

QIcon buttonIcon(const QStyle& style, TMPBtnType type)
{
    switch (type) {
    case btPlay:
        return style.standardIcon(QStyle::SP_MediaPlay);
    case btPause:
        return style.standardIcon(QStyle::SP_MediaPause);
    case btStop:
        return style.standardIcon(QStyle::SP_MediaStop);
    case btNext:
        return style.standardIcon(QStyle::SP_MediaSkipForward);
    case btPrev:
        return style.standardIcon(QStyle::SP_MediaSkipBackward);
    case btStep:
        return style.standardIcon(QStyle::SP_MediaSeekForward);
    case btBack:
        return style.standardIcon(QStyle::SP_MediaSeekBackward);
    case btRecord:
    case btEject:
        return drawnIcon(type);
    }
    return {};
}

const char* const kButtonNames[kButtonCount] = {"Play", "Pause", "Stop",   "Next", "Prev",
                                                "Step", "Back",  "Record", "Eject"};

// A bar button: it never takes the keyboard focus itself (the bar does) and
// draws the bar's focus cue while it is the focused button.
class BarButton : public QPushButton {
public:
    explicit BarButton(QWidget* parent) : QPushButton(parent) { setFocusPolicy(Qt::NoFocus); }

    void setFocusCue(bool value)
    {
        // showFocusCue calls this for all buttons on every change; only those whose cue really
        // changes are repainted.
        if (m_focusCue == value)
            return;
        m_focusCue = value;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The button paints itself first, or it would cover the dotted frame.
        QPushButton::paintEvent(event);
        if (!m_focusCue)
            return;
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        // A one-pixel pen draws drawRect's right and bottom edges one pixel beyond the given size,
        // hence 4 there against 3. On a button 30 wide the frame runs from x = 3 to 26, which
        // leaves 3 pixels free on both sides.
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }

private:
    bool m_focusCue = false;
};

} // namespace

MediaButtonBar::MediaButtonBar(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < kButtonCount; ++i) {
        const auto type = static_cast<TMPBtnType>(i);
        auto* button = new BarButton(this);
        button->setIcon(buttonIcon(*style(), type));
        button->setAccessibleName(kButtonNames[i]);
        button->setToolTip(kButtonNames[i]);
        // The bar needs to see presses on its buttons, which would otherwise go to the button
        // alone.
        button->installEventFilter(this);
        // The callback is looked up at the time of the click, so it may be set or replaced after
        // construction; while it is empty, clicks do nothing.
        connect(button, &QPushButton::clicked, this, [this, type] {
            if (onButtonClicked)
                onButtonClicked(type);
        });
        m_buttons[i] = button;
    }
}

void MediaButtonBar::setVisibleButtons(TButtonSet buttons)
{
    // The width is shared out again at the last size given to fitButtons, as the number of shown
    // buttons may have changed.
    m_visible = buttons;
    fitButtons(m_size);
}

void MediaButtonBar::setEnabledButtons(TButtonSet buttons)
{
    // Hidden buttons are set too, so they have the right state when shown later. The focused
    // button is left as it is.
    for (int i = 0; i < kButtonCount; ++i)
        m_buttons[i]->setEnabled(buttons.Contains(static_cast<TMPBtnType>(i)));
}

void MediaButtonBar::fitButtons(QSize size)
{
    m_size = size;
    // Counted beforehand because the edges below divide by it. The division is reached only for a
    // visible button, so it is never by zero.
    int shown = 0;
    for (int i = 0; i < kButtonCount; ++i)
        shown += m_visible.Contains(static_cast<TMPBtnType>(i)) ? 1 : 0;
    int index = 0;
    for (int i = 0; i < kButtonCount; ++i) {
        QPushButton* button = m_buttons[i];
        if (!m_visible.Contains(static_cast<TMPBtnType>(i))) {
            button->hide();
            continue;
        }
        // Edges at i * width / n, so that the buttons fill the width exactly.
        const int left = index * size.width() / shown;
        // Each right edge is computed like the next button's left one, so rounding leaves no gap:
        // a width of 100 for three buttons gives edges 0, 33, 66 and 100, thus widths 33, 33 and
        // 34.
        const int right = (index + 1) * size.width() / shown;
        button->setGeometry(left, 0, right - left, size.height());
        button->show();
        ++index;
    }
}

bool MediaButtonBar::canPress(int index) const
{
    // isEnabled is also false while the bar itself or a parent is disabled, so nothing can be
    // pressed then.
    return m_visible.Contains(static_cast<TMPBtnType>(index)) && m_buttons[index]->isEnabled();
}

void MediaButtonBar::setFocusedButton(TMPBtnType type)
{
    m_focused = type;
    m_focusChosen = true;
    showFocusCue();
}

void MediaButtonBar::showFocusCue()
{
    // Going through all buttons also clears the cue of the previous one, and clears every cue once
    // the bar has lost the focus.
    for (int i = 0; i < kButtonCount; ++i)
        static_cast<BarButton*>(m_buttons[i])->setFocusCue(hasFocus() && i == m_focused);
}

// A press on a button makes it the focused one; the bar itself has taken the
// keyboard focus for the click by then.
bool MediaButtonBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    for (int i = 0; i < kButtonCount; ++i) {
        if (m_buttons[i] == watched && canPress(i))
            setFocusedButton(static_cast<TMPBtnType>(i));
    }
    // The press is only observed: returning true would keep it from the button, which then could
    // not be clicked.
    return false;
}

// At either end the arrow keys do nothing: the focus stays inside the bar.
void MediaButtonBar::moveFocus(int direction)
{
    // Starts beside the focused button and passes over hidden and disabled ones: from Pause (1),
    // with Stop (2) disabled, a step right lands on Next (3).
    for (int i = m_focused + direction; i >= 0 && i < kButtonCount; i += direction) {
        if (canPress(i)) {
            setFocusedButton(static_cast<TMPBtnType>(i));
            return;
        }
    }
}

void MediaButtonBar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        moveFocus(-1);
        break;
    case Qt::Key_Right:
        moveFocus(1);
        break;
    case Qt::Key_Space:
        // Auto-repeat is left out so that holding the key down presses the button once.
        if (!event->isAutoRepeat() && canPress(m_focused))
            m_buttons[m_focused]->click();
        break;
    default:
        // Other keys go to the base class, which lets them travel on to the parent; the return
        // avoids the accept below.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Reached from the keyboard before any button was chosen, the focus goes to
// the first button that can be pressed.
void MediaButtonBar::focusInEvent(QFocusEvent* event)
{
    // m_focusChosen stays false here, so the search runs anew at the next keyboard entry, when
    // other buttons may be enabled. If none can be pressed, m_focused keeps its value.
    if (!m_focusChosen && event->reason() != Qt::MouseFocusReason) {
        for (int i = 0; i < kButtonCount; ++i) {
            if (canPress(i)) {
                m_focused = static_cast<TMPBtnType>(i);
                break;
            }
        }
    }
    showFocusCue();
    QWidget::focusInEvent(event);
}

void MediaButtonBar::focusOutEvent(QFocusEvent* event)
{
    // hasFocus is already false by now, so this removes the cue.
    showFocusCue();
    QWidget::focusOutEvent(event);
}

} // namespace tarnview::media
