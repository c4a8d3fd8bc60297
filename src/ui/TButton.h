#pragma once

#include "ui/TWinControl.h"

#include <string>

class QPushButton;
class QShortcut;

// A push button. With Cancel set, the Escape key presses it while its window
// is active.
class TButton : public TWinControl {
public:
    explicit TButton(TWinControl* parent);

    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& value);
    bool Cancel() const { return m_escape != nullptr; }
    void SetCancel(bool value);
    // Presses the button as a click would.
    void Click();

    TNotifyEvent OnClick;

private:
    QPushButton* m_button;
    QShortcut* m_escape = nullptr; // a child of m_button
    std::string m_caption;
};
