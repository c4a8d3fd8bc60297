/*
 * Passes the control's answer back to Qt, where true stops the event.
 */
#include "ui/ControlEvents.h"

#include "ui/TControl.h"

bool ControlEvents::eventFilter(QObject* watched, QEvent* event)
{
    return m_control.WidgetEvent(watched, event);
}
