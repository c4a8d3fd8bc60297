/*
 * Keeps a control's stored bounds, alignment and visibility in step with the Qt widget it owns.
 * New bounds for a visible aligned control go to the parent's layout; others go straight to
 * SetLaidOutBounds, which stores the numbers before pushing them to the widget. Events come the
 * other way: a filter object sits on the widget, and WidgetEvent turns double clicks, wheel turns
 * and context menu requests into handler calls.
 */
#include "ui/TControl.h"

#include "ui/ControlEvents.h"
#include "ui/TApplication.h"
#include "ui/TPopupMenu.h"
#include "ui/TWinControl.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

TControl::TControl(TWinControl* parent, QWidget* widget) : TControl(parent, parent, widget) {}

TControl::TControl(TComponent* owner, TWinControl* parent, QWidget* widget)
    : TComponent(owner), m_parent(parent), m_widget(widget),
      m_events(std::make_unique<ControlEvents>(*this)), m_visible(parent != nullptr)
{
    if (m_parent) {
        m_widget->setParent(m_parent->ClientWidget());
        m_widget->show(); // shown with its parent: reparenting hides it
        m_parent->m_controls.push_back(this);
    }
    // Installed last, so the reparenting and showing above do not pass through the filter of a
    // half-built control.
    m_widget->installEventFilter(m_events.get());
}

TControl::~TControl()
{
    DestroyContents();
    // Taken off the list before the widget is deleted, so the list does not hold a control whose
    // widget is gone.
    if (m_parent)
        std::erase(m_parent->m_controls, this);
    delete m_widget;
}

void TControl::DestroyContents()
{
    // No more events into a control that is going away; children go before
    // the widget that holds theirs.
    m_events.reset();
    DestroyComponents();
}

void TControl::WatchEvents(QWidget* widget)
{
    widget->installEventFilter(m_events.get());
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // The parent gets edges, not sizes: left 10 and width 100 give a right edge of 110.
    if (m_parent && m_align != alNone && m_visible)
        m_parent->realign(this, {left, top, left + width, top + height});
    else
        SetLaidOutBounds(left, top, width, height);
}

void TControl::SetAlign(TAlign value)
{
    if (m_align == value)
        return;
    m_align = value;
    if (m_parent)
        m_parent->Realign();
}

void TControl::SetVisible(bool value)
{
    if (m_visible == value)
        return;
    m_visible = value;
    m_widget->setVisible(value);
    if (m_parent && m_align != alNone)
        m_parent->Realign();
}

void TControl::SetLaidOutBounds(int left, int top, int width, int height)
{
    // Clamped before the comparison, so a width of -5 on a control 0 wide counts as unchanged.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    // Must be worked out before StoreBounds overwrites the old size; a pure move skips
    // SizeChanged.
    const bool resized = width != m_width || height != m_height;
    StoreBounds(left, top, width, height);
    PushGeometry();
    if (resized)
        SizeChanged();
}

void TControl::StoreBounds(int left, int top, int width, int height)
{
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
}

void TControl::PushGeometry()
{
    m_widget->setGeometry(m_left, m_top, m_width, m_height);
}

bool TControl::WidgetEvent(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ContextMenu:
        return openContextMenu(event);
    case QEvent::MouseButtonDblClick:
        if (!OnDblClick || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        DispatchEvent([this] { OnDblClick(this); });
        return true;
    case QEvent::Wheel: {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        // A purely horizontal turn has delta 0 and is left to Qt.
        if (!OnMouseWheel || delta == 0)
            return false;
        bool handled = false;
        DispatchEvent([&] { OnMouseWheel(this, delta, handled); });
        return handled;
    }
    default:
        return false;
    }
}

bool TControl::openContextMenu(QEvent* event)
{
    // Stops at the first menu found, so a control's own menu wins over its parents'; with none up
    // the chain the event stays unhandled.
    for (TControl* control = this; control; control = control->m_parent) {
        if (control->m_popupMenu) {
            const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
            TPopupMenu* menu = control->m_popupMenu;
            DispatchEvent([menu, at] { menu->Popup(at.x(), at.y()); });
            return true;
        }
    }
    return false;
}
