#include "association/AscMainForm.h"
#include "player/FullPanel.h"
#include "player/TarnviewMain.h"
#include "rtl/CommandLine.h"
#include "rtl/Exception.h"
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
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
