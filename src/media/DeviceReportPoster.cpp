/*
 * Wraps each report in a heap-allocated event stamped with the generation and posts it without
 * waiting for the receiver; Qt's queue then owns and deletes the event.
 */
#include "media/DeviceReportPoster.h"

#include "media/DeviceReportEvent.h"

#include <QCoreApplication>

namespace tarnview::media {

void DeviceReportPoster::deviceReachedEnd()
{
    QCoreApplication::postEvent(
        &m_receiver, new DeviceReportEvent(m_generation, DeviceReportEvent::Kind::ReachedEnd));
}

void DeviceReportPoster::deviceFailed(MediaError error)
{
    QCoreApplication::postEvent(
        &m_receiver,
        new DeviceReportEvent(m_generation, DeviceReportEvent::Kind::Failed, std::move(error)));
}

} // namespace tarnview::media
