#pragma once

#include "media/MediaPlayerTypes.h"

#include <QWidget>

#include <array>
#include <functional>

class QPushButton;

namespace tarnview::media {

// The media control's row of buttons. It shows state and reports intent: a
// press only calls onButtonClicked; the media control decides what it does.
//
// The bar is one keyboard stop. While it has the focus, one of its buttons is
// the focused button, drawn with a dotted focus cue: the one last clicked, or
// the one the left and right arrow keys moved to (they skip disabled buttons).
// The space key presses the focused button when it is enabled and does
// nothing otherwise; the key never reaches the form. The focused button only
// changes by a click or an arrow key: one that becomes disabled keeps it.
class MediaButtonBar : public QWidget {
public:
    explicit MediaButtonBar(QWidget* parent = nullptr);

    void setVisibleButtons(TButtonSet buttons);
    void setEnabledButtons(TButtonSet buttons);
    // Shares the width out among the shown buttons, in their order.
    void fitButtons(QSize size);

    QPushButton* button(TMPBtnType type) const { return m_buttons[type]; }
    // The button the space key presses while the bar has the focus.
    TMPBtnType focusedButton() const { return m_focused; }

    std::function<void(TMPBtnType button)> onButtonClicked;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool canPress(int index) const;
    void setFocusedButton(TMPBtnType type);
    void moveFocus(int direction);
    void showFocusCue();

    std::array<QPushButton*, kButtonCount> m_buttons{};
    TButtonSet m_visible = kAllButtons;
    TMPBtnType m_focused = btPlay;
    bool m_focusChosen = false; // by a click or an arrow key, since the bar was made
    QSize m_size;
};

} // namespace tarnview::media
