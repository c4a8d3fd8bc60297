/*
 * Shows a QMenu filled through a root TMenuItem, running OnPopup first so that its changes to the
 * entries show at once.
 */
#include "ui/TPopupMenu.h"

#include <QMenu>

TPopupMenu::TPopupMenu(TComponent* owner)
    : TComponent(owner), m_menu(std::make_unique<QMenu>()),
      m_items(std::unique_ptr<TMenuItem>(new TMenuItem(m_menu.get())))
{
}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int X, int Y)
{
    if (OnPopup)
        OnPopup(this);
    m_menu->popup(QPoint(X, Y));
}
