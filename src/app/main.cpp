#include "app/DesktopIntegration.h"
#include "association/AscMainForm.h"
#include "player/FullPanel.h"
#include "player/TarnviewMain.h"
#include "registry/RegistryNotices.h"
#include "rtl/CommandLine.h"
#include "rtl/Exception.h"
#include "ui/MessageBoxFlags.h"
#include "ui/TApplication.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    // Qt sees only the program's name: a file named like one of Qt's own
    // options ("-style") must reach the player as a file.
    SetCommandLine(argc, argv);
    int qtArgc = 1;
    TApplication application(qtArgc, argv);
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/icons/tarnview-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    try {
        Application->Initialize();
        Application->SetTitle("Tarnview");
        Application->CreateForm(Form1);
        Application->CreateForm(AscMain);
        Application->CreateForm(Form2);
        // A settings file that could not be read was set aside and the player
        // starts afresh: say so, and where the old file went.
        for (const std::string& notice : RegistryNotices::take())
            Application->MessageBox(notice, Application->Title(), MB_OK | MB_ICONWARNING);
        DesktopIntegration desktop;
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
