#pragma once

#include "media/MediaPlayerTypes.h"

#include <QEvent>

namespace tarnview::media {

// A completion notice of the media control, posted to itself so that OnNotify
// runs on the GUI thread after the command that caused it has returned.
class NoticeEvent : public QEvent {
public:
    static inline const Type kType = static_cast<Type>(registerEventType());

    explicit NoticeEvent(TMPNotifyValues value) : QEvent(kType), m_value(value) {}
    TMPNotifyValues value() const { return m_value; }

private:
    TMPNotifyValues m_value;
};

} // namespace tarnview::media
