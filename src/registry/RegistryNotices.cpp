/*
 * Collects messages for the whole process: post queues and prints a new one, take hands over the
 * queue and empties it, both under one mutex.
 */
#include "registry/RegistryNotices.h"

#include <iostream>
#include <mutex>
#include <set>
#include <utility>

namespace {

struct NoticeBoard {
    std::mutex mutex;
    std::set<std::string> posted;    // guarded by mutex; every message ever posted
    std::vector<std::string> unread; // guarded by mutex
};

NoticeBoard& board()
{
    static NoticeBoard instance;
    return instance;
}

} // namespace

void RegistryNotices::post(const std::string& message)
{
    auto& notices = board();
    const std::lock_guard lock(notices.mutex);
    // posted is not cleared by take, so a repeated text is dropped even after its first copy was
    // collected.
    if (!notices.posted.insert(message).second)
        return;
    notices.unread.push_back(message);
    std::cerr << "tarnview: " << message << '\n';
}

std::vector<std::string> RegistryNotices::take()
{
    auto& notices = board();
    const std::lock_guard lock(notices.mutex);
    return std::exchange(notices.unread, {});
}
