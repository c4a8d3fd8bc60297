/*
 * Paints the window's title in bold on the palette's highlight colours, and turns a left press
 * into a move run by the window system.
 */
#include "ui/CaptionBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

CaptionBar::CaptionBar(QWidget* window) : QWidget(window)
{
    // paintEvent fills the whole rectangle, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CaptionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Active, QPalette::Highlight));
    painter.setPen(colours.color(QPalette::Active, QPalette::HighlightedText));
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    // The caption as given: leading blanks indent it.
    painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     window()->windowTitle());
}

void CaptionBar::mousePressEvent(QMouseEvent* event)
{
    // The handle is null until the window has a native counterpart.
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}
