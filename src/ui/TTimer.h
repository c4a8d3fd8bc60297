#pragma once

#include "ui/TComponent.h"

#include <memory>

class QTimer;

// Runs OnTimer every Interval milliseconds while Enabled (and Interval > 0).
// A write that leaves Enabled or Interval as it was does nothing: it does not
// restart the count.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    int Interval() const { return m_interval; }
    void SetInterval(int value);

    TNotifyEvent OnTimer;

private:
    void restart();

    std::unique_ptr<QTimer> m_timer;
    bool m_enabled = true;
    int m_interval = 1000;
};
