#pragma once

#include "ui/TComponent.h"

#include <QObject>
#include <QTimer>

class TControl;
class TForm;

// Follows the mouse pointer over a form, as players do in full screen: each
// move over the form (any of its controls) runs OnMove and shows the pointer;
// once it has rested for kRestMilliseconds it hides, and OnRest runs. Over
// the control named by SetKeepOver (the controls the user reaches for) it
// neither hides nor counts as resting. Each showing of the form starts the
// count afresh; hiding the form shows the pointer again and runs OnRest, so
// that what the moves showed goes with it.
class TPointerWatch : public QObject {
public:
    static constexpr int kRestMilliseconds = 2000;

    explicit TPointerWatch(TForm* form);
    ~TPointerWatch() override;
    TPointerWatch(const TPointerWatch&) = delete;
    TPointerWatch& operator=(const TPointerWatch&) = delete;

    void SetKeepOver(TControl* control) { m_keepOver = control; }
    bool PointerHidden() const { return m_hidden; }

    TNotifyEvent OnMove;
    TNotifyEvent OnRest;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moved();
    void rested();
    void showPointer();

    TForm* m_form;
    TControl* m_keepOver = nullptr;
    QTimer m_rest;
    bool m_hidden = false;
};
