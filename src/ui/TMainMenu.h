#pragma once

#include "ui/TComponent.h"
#include "ui/TMenuItem.h"

#include <QMenuBar>
#include <QPointer>

#include <memory>

// A form's menu bar; its top-level entries are the children of Items().
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* owner);
    ~TMainMenu() override;

    TMenuItem* Items() const { return m_items.get(); }
    // The Qt menu bar; the form showing this menu holds it in its window.
    QMenuBar* MenuBar() const { return m_menuBar; }

private:
    QPointer<QMenuBar> m_menuBar; // the form's window may delete it first
    std::unique_ptr<TMenuItem> m_items;
};
