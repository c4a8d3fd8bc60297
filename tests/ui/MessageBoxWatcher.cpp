/*
 * Polls every 5 ms for an active modal message box, records it, runs the hook and then has its
 * first button clicked.
 */
#include "MessageBoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>

#include <algorithm>

MessageBoxWatcher::MessageBoxWatcher(std::function<void(const Seen&)> whileOpen)
    : m_whileOpen(std::move(whileOpen))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    m_timer.start(5);
}

void MessageBoxWatcher::look()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box can stay open over several ticks and must be recorded once. A deleted box leaves a
    // null entry, so a new one at the same address still counts.
    if (!box ||
        std::ranges::any_of(m_handled, [box](const auto& handled) { return handled == box; }))
        return;
    m_handled.push_back(box);
    const Seen seen{box->windowTitle().toStdString(), box->text().toStdString(), box->icon(),
                    static_cast<int>(box->buttons().size())};
    m_seen.push_back(seen);
    if (m_whileOpen)
        m_whileOpen(seen);
    // Deferred so that look() returns first; with box as context the click is dropped if the box
    // is already gone.
    QTimer::singleShot(0, box, [box] { box->buttons().front()->click(); });
}
