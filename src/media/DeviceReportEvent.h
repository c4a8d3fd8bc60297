#pragma once

#include "media/MediaDevice.h"

#include <QEvent>

namespace tarnview::media {

// A device's report from its own threads, carried to the media control on the
// GUI thread.
class DeviceReportEvent : public QEvent {
public:
    static inline const Type kType = static_cast<Type>(registerEventType());

    enum class Kind { ReachedEnd, Failed };

    // generation: which opening of a device sent it, so that a report from a
    // device closed since is recognised and dropped.
    DeviceReportEvent(unsigned generation, Kind kind, MediaError error = {})
        : QEvent(kType), m_generation(generation), m_kind(kind), m_error(std::move(error))
    {
    }
    unsigned generation() const { return m_generation; }
    Kind kind() const { return m_kind; }
    const MediaError& error() const { return m_error; }

private:
    unsigned m_generation;
    Kind m_kind;
    MediaError m_error;
};

} // namespace tarnview::media
