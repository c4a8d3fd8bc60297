#pragma once

#include <QPointer>

#include <memory>
#include <string>

class QLabel;
class QTimer;
class QWidget;
class TMainMenu;
class TWinControl;

// A short text that shows for a moment, then goes, as players say what a key
// changed ("Volume 45 %"): over a control's top-left corner, or at the right
// end of a menu bar. A new text replaces the one showing and starts the moment
// again.
class TOnScreenText {
public:
    TOnScreenText();
    ~TOnScreenText();
    TOnScreenText(const TOnScreenText&) = delete;
    TOnScreenText& operator=(const TOnScreenText&) = delete;

    void ShowOver(TWinControl* control, const std::string& text);
    void ShowInMenuBar(TMainMenu* menu, const std::string& text);
    void Hide();
    // The text showing; empty when none is.
    std::string Text() const;

    static constexpr int kShowMilliseconds = 2000;

private:
    QLabel* labelIn(QWidget* parent, bool overPicture);
    void start();

    QPointer<QLabel> m_label; // a child of the widget it shows in, which may delete it first
    std::unique_ptr<QTimer> m_timer;
};
