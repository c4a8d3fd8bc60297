#pragma once

#include "ui/TWinControl.h"

#include <string>

class QCheckBox;

// A check box with its caption to the right. OnClick runs when the user
// toggles it, not when the program sets Checked.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TWinControl* parent);

    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& value);
    bool Checked() const;
    void SetChecked(bool value);

    TNotifyEvent OnClick;

private:
    QCheckBox* m_box;
    std::string m_caption;
};
