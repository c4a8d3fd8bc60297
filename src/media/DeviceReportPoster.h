#pragma once

#include "media/MediaDevice.h"

class QObject;

namespace tarnview::media {

// Turns a device's reports, made on its own threads, into events posted to
// the media control on the GUI thread. Must outlive the device it listens to.
class DeviceReportPoster final : public DeviceListener {
public:
    DeviceReportPoster(QObject& receiver, unsigned generation)
        : m_receiver(receiver), m_generation(generation)
    {
    }

    void deviceReachedEnd() override;
    void deviceFailed(MediaError error) override;

private:
    QObject& m_receiver;
    const unsigned m_generation;
};

} // namespace tarnview::media
