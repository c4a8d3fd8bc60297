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
#include <iostream>
#include <optional>
#include <string_view>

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

namespace {

const char* const kUsage =
    "Usage: tarnview [FILE...]\n"
    "Plays a video or sound file, or media from a web address (http, https).\n"
    "Several files play one after the other: > and < move between them. A path\n"
    "with blanks may also be given unquoted, as several arguments.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// The program's own options, when the whole command line is one of them;
// nothing when the command line is for the player.
std::optional<int> answerOption(int argc, char** argv)
{
    if (argc != 2)
        return std::nullopt;
    const std::string_view argument = argv[1];
    if (argument == "--help")
        std::cout << kUsage;
    else if (argument == "--version")
        std::cout << "Tarnview " TARNVIEW_VERSION "\n";
    else
        return std::nullopt;
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto status = answerOption(argc, argv))
        return *status;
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
