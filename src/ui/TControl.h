#pragma once

#include "ui/TComponent.h"
#include "ui/TShiftState.h"

#include <memory>

class QEvent;
class QObject;
class QWidget;
class TPopupMenu;
class TWinControl;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A visible element with its own bounds, relative to its parent's client area
// (a form's bounds are its outer bounds on the screen). The bounds are the
// truth: the Qt widget follows them after every layout, so a read right after
// an assignment gives the laid-out value.
class TControl : public TComponent {
public:
    ~TControl() override;

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetLeft(int value) { SetBounds(value, m_top, m_width, m_height); }
    void SetTop(int value) { SetBounds(m_left, value, m_width, m_height); }
    void SetWidth(int value) { SetBounds(m_left, m_top, value, m_height); }
    void SetHeight(int value) { SetBounds(m_left, m_top, m_width, value); }
    // An aligned child keeps only the part of the bounds its alignment lets
    // it keep (the height of alTop, nothing of alClient); the rest is undone
    // by the parent's layout before this returns.
    void SetBounds(int left, int top, int width, int height);

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign value);
    bool Visible() const { return m_visible; }
    virtual void SetVisible(bool value);
    TWinControl* Parent() const { return m_parent; }
    // The context menu opened by a right click on this control, or on a
    // child that has none of its own.
    TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* value) { m_popupMenu = value; }

    TNotifyEvent OnDblClick;
    // The mouse wheel turned over the control or a child that let it pass.
    TMouseWheelEvent OnMouseWheel;

    // The Qt widget this control owns.
    virtual QWidget* Widget() const { return m_widget; }

protected:
    // Takes ownership of widget and places it in the parent's client widget;
    // the parent owns and destroys this control.
    TControl(TWinControl* parent, QWidget* widget);
    // A control owned by another component than its parent (a form, owned by
    // the application, has no parent).
    TControl(TComponent* owner, TWinControl* parent, QWidget* widget);

    // An event that reached the owned widget (or, for a form, its window);
    // true when it was handled and Qt must drop it.
    virtual bool WidgetEvent(QObject* watched, QEvent* event);

    // Moves the control to its final, laid-out bounds: pushes them to the
    // widget, then, when the size really changed, calls SizeChanged.
    void SetLaidOutBounds(int left, int top, int width, int height);
    virtual void SizeChanged() {}
    virtual void PushGeometry();
    // Replaces the stored bounds without layout or notice (a form learning its
    // frame from the window system keeps its client size).
    void StoreBounds(int left, int top, int width, int height);
    void StoreVisible(bool value) { m_visible = value; }

    // Stops the widget's events and destroys the owned components; called by
    // the first destructor whose members the children may still use.
    void DestroyContents();

    // Watches events of another widget that belongs to this control.
    void WatchEvents(QWidget* widget);

private:
    friend class ControlEvents;
    friend class TWinControl;

    bool openContextMenu(QEvent* event);

    TWinControl* m_parent = nullptr;
    QWidget* m_widget = nullptr;
    std::unique_ptr<QObject> m_events;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    TAlign m_align = alNone;
    bool m_visible; // a control without parent (a form) starts hidden
    TPopupMenu* m_popupMenu = nullptr;
};
