#pragma once

#include "ui/TObject.h"

#include <vector>

// An object that can own others: an owner destroys what it owns, newest first,
// when it is destroyed itself. Forms own their menus, timers and dialogs;
// controls own their child controls; the application owns the forms.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner = nullptr);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return m_owner; }
    int ComponentCount() const { return static_cast<int>(m_components.size()); }

protected:
    // Runs before an owner deletes this component, while the whole object is
    // still alive (a form's OnDestroy runs here).
    virtual void BeforeDestruction() {}

    // Destroys the owned components, newest first. Called by subclasses whose
    // owned objects must go before their own parts (a control's widget).
    void DestroyComponents();

private:
    TComponent* m_owner = nullptr;
    std::vector<TComponent*> m_components;
};
