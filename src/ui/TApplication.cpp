/*
 * Carries the program from Qt's start to its end and turns escaped exceptions into error boxes.
 * Forms are created first, then Run shows the main one and enters Qt's event loop until Terminate
 * ends it. Handlers run through DispatchEvent, which passes failures to HandleException and on to
 * ShowException and MessageBox. The global Application pointer is what lets DispatchEvent find the
 * application.
 */
#include "ui/TApplication.h"

#include "ui/ErrorBoxText.h"
#include "ui/TForm.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <utility>

TApplication* Application = nullptr;

namespace {

// The layouts are designed for an 8 point sans font at 96 dots per inch,
// whose lines are 13 pixels high.
constexpr int kFontPixelSize = 11;

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int result;
};

// The low four bits of the flags choose the buttons and the next four the icon, so MB_YESNO |
// MB_ICONQUESTION, 0x24, splits into 0x4 here and 0x20 in iconFor(). An unlisted group gets a
// single OK button.
std::vector<ButtonChoice> buttonsFor(int flags)
{
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT},
                {QMessageBox::Retry, IDRETRY},
                {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon iconFor(int flags)
{
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : m_qt(std::make_unique<QApplication>(argc, argv))
{
    // Closing the main form ends the run, not the last hidden window.
    QApplication::setQuitOnLastWindowClosed(false);
    Application = this;
}

TApplication::~TApplication()
{
    // Must happen in the destructor's body: m_qt is a member and is destroyed after it, and
    // widgets may not outlive the QApplication.
    DestroyComponents();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    // A size in pixels keeps the text at the layouts' scale whatever the screen's dots per inch; a
    // point size would vary with them.
    font.setPixelSize(kFontPixelSize);
    QApplication::setFont(font);
}

void TApplication::formCreated(TForm* form)
{
    // Runs before the main form is recorded, so MainForm() is still null during the first form's
    // OnCreate.
    form->DoCreate();
    if (!m_mainForm)
        m_mainForm = form;
}

void TApplication::Run()
{
    if (!m_mainForm || m_terminated)
        return;
    DispatchEvent([this] { m_mainForm->Show(); });
    // QApplication::exit() has no effect before exec() starts, so a Terminate() called while the
    // form was being shown is noticed only through the flag.
    if (!m_terminated)
        QApplication::exec();
}

void TApplication::Terminate()
{
    m_terminated = true;
    QApplication::exit(0);
}

void TApplication::HandleException(const Exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return;
    ShowException(e);
}

void TApplication::ShowException(const Exception& e)
{
    const std::string message = e.Message();
    // The box below runs its own event loop, so a timer can fail again and come back here while it
    // is open.
    if (std::ranges::find(m_openErrorMessages, message) != m_openErrorMessages.end())
        return;
    m_openErrorMessages.push_back(message);
    MessageBox(ErrorBoxText(message), m_title, MB_OK | MB_ICONERROR);
    // Searched for anew because other errors shown meanwhile may have grown the list and
    // invalidated earlier iterators.
    m_openErrorMessages.erase(std::ranges::find(m_openErrorMessages, message));
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags)
{
    QMessageBox box(iconFor(flags), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    const std::vector<ButtonChoice> choices = buttonsFor(flags);
    for (const ButtonChoice& choice : choices)
        box.addButton(choice.button);
    box.exec();
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const ButtonChoice& choice : choices) {
        if (choice.button == pressed)
            return choice.result;
    }
    // Reached when no offered button matches: an OK-only box still gives IDOK, while a Yes/No box
    // gives IDCANCEL although it has no such button.
    return choices.size() == 1 ? choices.front().result : IDCANCEL;
}

void DispatchEvent(const std::function<void()>& handler)
{
    auto report = [](const Exception& e) {
        if (Application)
            Application->HandleException(e);
        else
            std::fprintf(stderr, "%s\n", ErrorBoxText(e.Message()).c_str());
    };
    try {
        handler();
    } catch (const Exception& e) {
        // Passed on by reference, so HandleException can still recognise an EAbort by its dynamic
        // type.
        report(e);
    } catch (const std::exception& e) {
        report(Exception(e.what()));
    }
}
