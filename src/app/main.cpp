#include "app/DesktopIntegration.h"
#include "app/TerminationSignals.h"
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

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace {

// LeakSanitizer checks after main has returned, when closing the display has
// unloaded the OpenGL driver and the LLVM library behind it. What those
// libraries allocated for their lifetime then looks leaked, from an "<unknown
// module>" that no suppression can name. Keeping every library loaded to the
// end lets tests/lsan.supp name them, and the leak check stays on.
void keepLibrariesLoadedForTheLeakCheck()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(found)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace
#endif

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
    // A logout, Ctrl+C or kill ends the player as a close of its window does:
    // the settings are stored, then the program ends. Before the main window
    // is made (an error box of the start-up, the wait for a web server named
    // on the command line) the run just ends: no setting has been read yet.
    const TerminationSignals terminationSignals([](int) {
        if (Application->Terminated())
            return;
        if (TForm* main = Application->MainForm())
            main->Close();
        else
            Application->Terminate();
    });
    // A start-up that failed (a file named on the command line that cannot be
    // played) is reported by the error box to the user and by the exit status
    // to whoever started the player.
    int status = EXIT_SUCCESS;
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
    } catch (const EAbort&) {
        // The start-up's open was broken off by a request to end: no failure.
    } catch (const Exception& e) {
        Application->ShowException(e);
        status = EXIT_FAILURE;
    }
#if defined(__SANITIZE_ADDRESS__)
    keepLibrariesLoadedForTheLeakCheck();
#endif
    return status;
}
