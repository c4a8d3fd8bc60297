#pragma once

#include <QObject>

class TControl;

// Hands the events of a control's widgets to the control before Qt handles them.
class ControlEvents final : public QObject {
public:
    explicit ControlEvents(TControl& control) : m_control(control) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TControl& m_control;
};
