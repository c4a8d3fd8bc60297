#pragma once

#include <QWidget>

// The caption strip that a dialog without border icons draws itself. Window
// managers such as openbox put minimise, maximise and close buttons on every
// title bar they draw, so such a dialog asks for no title bar and shows its
// caption here; dragging the strip moves the window.
class CaptionBar : public QWidget {
public:
    static constexpr int kHeight = 20;

    explicit CaptionBar(QWidget* window);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
