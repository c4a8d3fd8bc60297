#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

// Stands in for the user in front of message boxes: notes every box that
// opens, lets the test act while it is open, then presses its first button.
class MessageBoxWatcher {
public:
    struct Seen {
        std::string caption;
        std::string text;
        QMessageBox::Icon icon;
        int buttons;
        friend bool operator==(const Seen&, const Seen&) = default;
    };

    // `whileOpen` runs once for each new box before it is closed; an action it
    // schedules with a zero-time single shot runs inside that box's loop.
    explicit MessageBoxWatcher(std::function<void(const Seen&)> whileOpen = {});

    const std::vector<Seen>& seen() const { return m_seen; }

private:
    void look();

    std::function<void(const Seen&)> m_whileOpen;
    std::vector<Seen> m_seen;
    std::vector<QPointer<QMessageBox>> m_handled; // null once a box is gone
    QTimer m_timer;
};
