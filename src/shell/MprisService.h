#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>

#include <chrono>

namespace tarnview::shell {

class MprisPlayerAdaptor;
class MprisPlayerControl;

// Puts the player on the session bus as org.mpris.MediaPlayer2.tarnview (a
// second running player as ...tarnview.instance<pid>), so media keys and the
// desktop's media controls reach it. Without a bus it does nothing.
class MprisService : public QObject {
public:
    explicit MprisService(MprisPlayerControl& control,
                          QDBusConnection bus = QDBusConnection::sessionBus());
    ~MprisService() override;

    // The bus name owned; empty without a bus.
    const QString& busName() const { return m_busName; }

    // Tells the bus what changed since the last look: PropertiesChanged for
    // the status, the track, the rate, the volume and what can be done
    // (the next and previous files included), Seeked for a jump in the
    // position that playing does not explain (or, with `seeked`, for the
    // place a command moved to). The owner calls this often.
    void refresh(bool seeked = false);

private:
    struct Snapshot {
        QVariantMap properties;
        std::chrono::milliseconds position{};
        bool playing = false;
    };
    Snapshot snapshot() const;

    MprisPlayerControl& m_control;
    QDBusConnection m_bus;
    MprisPlayerAdaptor* m_player = nullptr; // a child
    QString m_busName;
    Snapshot m_last;
    QElapsedTimer m_sinceLast;
};

} // namespace tarnview::shell
