#pragma once

#include "ui/TComponent.h"
#include "ui/TMenuItem.h"

#include <memory>

class QMenu;

// A context menu; its entries are the children of Items().
class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;

    TMenuItem* Items() const { return m_items.get(); }
    // Runs OnPopup, then shows the menu at the given screen position and
    // returns at once; a chosen item's OnClick runs later.
    void Popup(int X, int Y);
    QMenu* Menu() const { return m_menu.get(); }

    TNotifyEvent OnPopup;

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<TMenuItem> m_items;
};
