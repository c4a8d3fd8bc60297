#include "ui/TMenuItem.h"

#include "ui/TApplication.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), m_action(std::make_unique<QAction>())
{
    QObject::connect(m_action.get(), &QAction::triggered, [this] { chosen(); });
    SetCaption("");
}

TMenuItem::TMenuItem(QWidget* container) : m_container(container) {}

TMenuItem::~TMenuItem()
{
    for (TMenuItem* item : m_items)
        item->m_parent = nullptr;
    if (m_parent)
        std::erase(m_parent->m_items, this);
}

void TMenuItem::SetCaption(const std::string& value)
{
    m_caption = value;
    if (!m_action)
        return;
    const bool separator = value == "-";
    m_action->setSeparator(separator);
    // A separator with text is drawn as a titled section by some styles. A
    // blank keeps an empty entry as high as the others.
    if (separator)
        m_action->setText({});
    else
        m_action->setText(value.empty() ? QStringLiteral(" ") : QString::fromStdString(value));
}

void TMenuItem::SetChecked(bool value)
{
    m_checked = value;
    if (!m_action)
        return;
    m_action->setCheckable(value);
    m_action->setChecked(value);
}

bool TMenuItem::Enabled() const
{
    return !m_action || m_action->isEnabled();
}

void TMenuItem::SetEnabled(bool value)
{
    if (m_action)
        m_action->setEnabled(value);
}

void TMenuItem::Add(TMenuItem* item)
{
    if (item->m_parent)
        std::erase(item->m_parent->m_items, item);
    item->m_parent = this;
    m_items.push_back(item);
    container()->addAction(item->m_action.get());
}

QWidget* TMenuItem::container()
{
    if (!m_container) {
        m_submenu = std::make_unique<QMenu>();
        m_action->setMenu(m_submenu.get());
        m_container = m_submenu.get();
    }
    return m_container;
}

void TMenuItem::chosen()
{
    // Qt toggles a checkable action by itself; the check mark follows Checked only.
    m_action->setChecked(m_checked);
    if (OnClick)
        DispatchEvent([this] { OnClick(this); });
}
