#pragma once

#include <QObject>

#include <functional>

namespace tarnview::media {

// A QObject that hands the events posted to it to a function, for classes
// that are no QObject themselves (the media control is a TObject).
class EventReceiver : public QObject {
public:
    explicit EventReceiver(std::function<bool(QEvent& event)> handler)
        : m_handler(std::move(handler))
    {
    }

protected:
    bool event(QEvent* event) override { return m_handler(*event) || QObject::event(event); }

private:
    std::function<bool(QEvent& event)> m_handler;
};

} // namespace tarnview::media
