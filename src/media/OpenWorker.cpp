#include "media/OpenWorker.h"

#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tarnview::media {

// What the opening thread and the GUI thread share; it lives as long as
// either needs it. It is the device's listener: reports made before the
// hand-over wait here, and those of a device whose open was given up go
// nowhere.
struct OpenWorker::Shared final : DeviceListener {
    using Report = std::function<void(DeviceListener&)>;

    void deviceReachedEnd() override
    {
        relay([](DeviceListener& listener) { listener.deviceReachedEnd(); });
    }
    void deviceFailed(MediaError error) override
    {
        relay(
            [error = std::move(error)](DeviceListener& listener) { listener.deviceFailed(error); });
    }
    void deviceBuffering(int percent) override
    {
        relay([percent](DeviceListener& listener) { listener.deviceBuffering(percent); });
    }

    void relay(Report report)
    {
        const std::lock_guard lock(mutex);
        if (target)
            report(*target);
        else if (wake)
            held.push_back(std::move(report));
    }

    OpenBreak breakOff;
    std::mutex mutex; // taken before the target's own locks
    // Where the wake-up goes; none once the GUI thread no longer waits.
    OpenWorker* wake = nullptr;                                  // guarded by mutex
    std::optional<Result<std::unique_ptr<MediaDevice>>> outcome; // guarded by mutex
    DeviceListener* target = nullptr;                            // guarded by mutex
    std::vector<Report> held;                                    // guarded by mutex
};

OpenWorker::OpenWorker(const DeviceFactory& factory, std::filesystem::path path,
                       std::function<void()> finished)
    : m_shared(std::make_shared<Shared>()), m_finished(std::move(finished))
{
    m_shared->wake = this;
    std::thread([shared = m_shared, factory, path = std::move(path)] {
        auto outcome = [&]() -> Result<std::unique_ptr<MediaDevice>> {
            try {
                return factory.open(path, *shared, shared->breakOff);
            } catch (const std::exception& e) {
                return MediaError{MediaErrorKind::DeviceFailure, path, e.what()};
            }
        }();
        {
            const std::lock_guard lock(shared->mutex);
            if (shared->wake) {
                shared->outcome = std::move(outcome);
                OpenWorker* waiting = shared->wake;
                waiting->m_wake.post([waiting] { waiting->m_finished(); });
                return;
            }
        }
        // Given up: the device closes here, outside the lock its reports take.
    }).detach();
}

OpenWorker::~OpenWorker()
{
    std::optional<Result<std::unique_ptr<MediaDevice>>> untaken;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->wake = nullptr;
        m_shared->target = nullptr;
        m_shared->held.clear();
        untaken = std::move(m_shared->outcome);
    }
    m_shared->breakOff.breakOff();
    // |untaken| closes its device here, outside the lock its reports take.
}

bool OpenWorker::finished() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->outcome.has_value();
}

Result<std::unique_ptr<MediaDevice>> OpenWorker::take(DeviceListener& listener)
{
    const std::lock_guard lock(m_shared->mutex);
    auto outcome = std::move(*m_shared->outcome);
    m_shared->outcome.reset();
    m_shared->target = &listener;
    for (const Shared::Report& report : std::exchange(m_shared->held, {}))
        report(listener);
    return outcome;
}

} // namespace tarnview::media
