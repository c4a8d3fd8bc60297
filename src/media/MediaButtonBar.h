#pragma once

#include "media/MediaPlayerTypes.h"

#include <QWidget>

#include <array>
#include <functional>

class QPushButton;

namespace tarnview::media {

// The media control's row of buttons. It shows state and reports intent: a
// press only calls onButtonClicked; the media control decides what it does.
// The left and right arrow keys move the focus between the shown buttons and
// the space key presses the focused one, without the key reaching the form.
class MediaButtonBar : public QWidget {
public:
    explicit MediaButtonBar(QWidget* parent = nullptr);

    void setVisibleButtons(TButtonSet buttons);
    void setEnabledButtons(TButtonSet buttons);
    // Shares the width out among the shown buttons, in their order.
    void fitButtons(QSize size);

    QPushButton* button(TMPBtnType type) const { return m_buttons[type]; }

    std::function<void(TMPBtnType button)> onButtonClicked;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void moveFocus(TMPBtnType from, int direction);

    std::array<QPushButton*, kButtonCount> m_buttons{};
    TButtonSet m_visible = kAllButtons;
    QSize m_size;
};

} // namespace tarnview::media
