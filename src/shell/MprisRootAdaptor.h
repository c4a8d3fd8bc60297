/*
 * Answers the player-independent D-Bus properties with constants and turns to the player's control
 * for the URI schemes, Raise and Quit.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

namespace tarnview::shell {

class MprisPlayerControl;

// org.mpris.MediaPlayer2: who the player is and what it opens; Raise and Quit.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    // The service becomes the QObject parent and so deletes the adaptor.
    MprisRootAdaptor(QObject* service, MprisPlayerControl& control);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Tarnview"); }
    // The desktop entry's file name without its ".desktop" suffix.
    QString desktopEntry() const { return QStringLiteral("tarnview"); }
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public slots:
    void Raise();
    // Only queues the quit on the event loop, so it returns while the player is still running.
    void Quit();

private:
    // Not owned; it must outlive the adaptor's calls.
    MprisPlayerControl& m_control;
};

} // namespace tarnview::shell
