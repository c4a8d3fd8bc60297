#pragma once

#include "ui/TComponent.h"

#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;

// An entry of a menu: a command, a separator (caption "-") or, once items
// are added to it, a submenu. "&" marks the access key ("&&" is a literal
// "&"). An empty caption shows as an empty entry of normal height.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& value);
    // Shows a check mark; choosing the item does not change it (OnClick does).
    bool Checked() const { return m_checked; }
    void SetChecked(bool value);
    bool Enabled() const;
    void SetEnabled(bool value);

    // Appends a child item, turning this item into a submenu.
    void Add(TMenuItem* item);
    int Count() const { return static_cast<int>(m_items.size()); }
    TMenuItem* Items(int index) const { return m_items.at(static_cast<std::size_t>(index)); }
    TMenuItem* Parent() const { return m_parent; }

    TNotifyEvent OnClick;

    QAction* Action() const { return m_action.get(); }

private:
    friend class TMainMenu;
    friend class TPopupMenu;

    // The invisible root of a menu: its items go straight into `container`;
    // it has no entry (no action) of its own.
    explicit TMenuItem(QWidget* container);
    QWidget* container();
    void chosen();

    std::unique_ptr<QAction> m_action;
    std::unique_ptr<QMenu> m_submenu;
    QWidget* m_container = nullptr; // where the children's actions go
    TMenuItem* m_parent = nullptr;
    std::vector<TMenuItem*> m_items;
    std::string m_caption;
    bool m_checked = false;
};
