#pragma once

#include <functional>

// Root of every platform class: components, controls, forms and the application.
class TObject {
public:
    virtual ~TObject() = default;
};

// The plain event signature: the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;
