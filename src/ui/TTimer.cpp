/*
 * Runs OnTimer from a repeating QTimer; the constructor and both setters leave starting and
 * stopping it to restart.
 */
#include "ui/TTimer.h"

#include "ui/TApplication.h"

#include <QTimer>

TTimer::TTimer(TComponent* owner) : TComponent(owner), m_timer(std::make_unique<QTimer>())
{
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        if (OnTimer)
            DispatchEvent([this] { OnTimer(this); });
    });
    restart();
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool value)
{
    if (m_enabled == value)
        return;
    m_enabled = value;
    restart();
}

void TTimer::SetInterval(int value)
{
    if (m_interval == value)
        return;
    m_interval = value;
    restart();
}

void TTimer::restart()
{
    // QTimer would take an interval of 0 as "whenever the event loop is idle", so that value stops
    // the timer instead.
    if (m_enabled && m_interval > 0)
        m_timer->start(m_interval);
    else
        m_timer->stop();
}
