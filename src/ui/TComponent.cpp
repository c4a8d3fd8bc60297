/*
 * Links owner and owned both ways: construction enters a component in its owner's list,
 * destruction takes it out.
 */
#include "ui/TComponent.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : m_owner(owner)
{
    if (m_owner)
        m_owner->m_components.push_back(this);
}

TComponent::~TComponent()
{
    // Finds an empty list when a subclass destructor has already done this.
    DestroyComponents();
    if (m_owner)
        std::erase(m_owner->m_components, this);
}

void TComponent::DestroyComponents()
{
    while (!m_components.empty()) {
        TComponent* component = m_components.back();
        component->BeforeDestruction();
        // Unlinked first, so that its destructor leaves this list alone.
        m_components.pop_back();
        component->m_owner = nullptr;
        delete component;
    }
}
