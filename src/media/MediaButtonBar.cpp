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

} // namespace

MediaButtonBar::MediaButtonBar(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < kButtonCount; ++i) {
        const auto type = static_cast<TMPBtnType>(i);
        auto* button = new QPushButton(this);
        button->setIcon(buttonIcon(*style(), type));
        button->setAccessibleName(kButtonNames[i]);
        button->setToolTip(kButtonNames[i]);
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, type] {
            if (onButtonClicked)
                onButtonClicked(type);
        });
        m_buttons[i] = button;
    }
}

void MediaButtonBar::setVisibleButtons(TButtonSet buttons)
{
    m_visible = buttons;
    fitButtons(m_size);
}

void MediaButtonBar::setEnabledButtons(TButtonSet buttons)
{
    for (int i = 0; i < kButtonCount; ++i)
        m_buttons[i]->setEnabled(buttons.Contains(static_cast<TMPBtnType>(i)));
}

void MediaButtonBar::fitButtons(QSize size)
{
    m_size = size;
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
        const int right = (index + 1) * size.width() / shown;
        button->setGeometry(left, 0, right - left, size.height());
        button->show();
        ++index;
    }
}

bool MediaButtonBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int direction = key == Qt::Key_Left || key == Qt::Key_Up      ? -1
                          : key == Qt::Key_Right || key == Qt::Key_Down ? 1
                                                                        : 0;
    if (direction == 0)
        return false;
    for (int i = 0; i < kButtonCount; ++i) {
        if (m_buttons[i] == watched)
            moveFocus(static_cast<TMPBtnType>(i), direction);
    }
    return true;
}

// Focus stays inside the bar: at either end the arrow keys do nothing.
void MediaButtonBar::moveFocus(TMPBtnType from, int direction)
{
    for (int i = from + direction; i >= 0 && i < kButtonCount; i += direction) {
        QPushButton* button = m_buttons[i];
        if (m_visible.Contains(static_cast<TMPBtnType>(i)) && button->isEnabled()) {
            button->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// The bar itself takes the focus when the form gives it; it goes on to the
// first button that can be pressed.
void MediaButtonBar::focusInEvent(QFocusEvent* event)
{
    for (int i = 0; i < kButtonCount; ++i) {
        if (m_visible.Contains(static_cast<TMPBtnType>(i)) && m_buttons[i]->isEnabled()) {
            m_buttons[i]->setFocus(event->reason());
            return;
        }
    }
    QWidget::focusInEvent(event);
}

} // namespace tarnview::media
