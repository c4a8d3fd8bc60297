/*
 * Paints the caption and then the edge over it, both in palette colours; the setters store a value
 * and schedule the repaint that shows it.
 */
#include "ui/PanelWidget.h"

#include <QPainter>

PanelWidget::PanelWidget()
{
    setAutoFillBackground(true);
}

void PanelWidget::setEdge(Edge edge)
{
    m_edge = edge;
    update();
}

void PanelWidget::setCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void PanelWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, m_caption);
    }
    if (m_edge == Edge::None || width() < 1 || height() < 1)
        return;
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    // Raised is light at the top left and dark at the bottom right; Lowered swaps the two.
    const QColor& topLeft = m_edge == Edge::Raised ? light : dark;
    const QColor& bottomRight = m_edge == Edge::Raised ? dark : light;
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.setPen(topLeft);
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, 0, 0, bottom);
    // Drawn second, so the top right and bottom left corner pixels take this colour.
    painter.setPen(bottomRight);
    painter.drawLine(right, 0, right, bottom);
    painter.drawLine(0, bottom, right, bottom);
}
