#pragma once

#include "app/PlayerRemote.h"
#include "shell/MprisService.h"
#include "shell/ScreenSaverInhibitor.h"

#include <QTimer>

// The running player as a desktop citizen: on the session bus for media keys
// and media controls, and keeping the screen awake while a video plays. Made
// once the forms exist; gone before they are.
class DesktopIntegration {
public:
    DesktopIntegration();

private:
    void follow();

    PlayerRemote m_remote;
    tarnview::shell::MprisService m_mpris{m_remote};
    tarnview::shell::ScreenSaverInhibitor m_screenSaver;
    QTimer m_watch; // declared last: stops before what it drives goes
};
