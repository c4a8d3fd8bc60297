#include "ui/MarkedSlider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

constexpr int kMarkWidth = 2;

} // namespace

void MarkedSlider::setMarks(std::vector<int> values)
{
    if (values == m_marks)
        return;
    m_marks = std::move(values);
    update();
}

MarkedSlider::Track MarkedSlider::track() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    return {groove.x() + handle.width() / 2, std::max(0, groove.width() - handle.width())};
}

int MarkedSlider::valueAt(int x) const
{
    const Track t = track();
    return QStyle::sliderValueFromPosition(minimum(), maximum(), x - t.start, t.span);
}

int MarkedSlider::xOf(int value) const
{
    const Track t = track();
    return t.start + QStyle::sliderPositionFromValue(minimum(), maximum(), value, t.span);
}

void MarkedSlider::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    if (m_marks.empty())
        return;
    // Across the whole height: over the groove and the tick marks alike, in
    // the colour of a selection so that it stands out in any theme; the
    // handle is drawn again on top so that it is never hidden.
    QPainter painter(this);
    const QColor colour = palette().color(QPalette::Highlight);
    for (const int value : m_marks) {
        if (value < minimum() || value > maximum())
            continue;
        painter.fillRect(xOf(value) - kMarkWidth / 2, 0, kMarkWidth, height(), colour);
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}
