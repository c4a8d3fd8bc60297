#pragma once

#include "rtl/Exception.h"
#include "ui/MessageBoxFlags.h"
#include "ui/TComponent.h"

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

class QApplication;
class TForm;

// The application: the Qt application underneath, its title, its forms and
// its error box. One exists per process, reachable as `Application`.
class TApplication : public TComponent {
public:
    // Starts Qt with the process's arguments and makes this the `Application`.
    TApplication(int& argc, char** argv);
    // Destroys the forms (their OnDestroy runs) while Qt is still up.
    ~TApplication() override;

    // Runs the platform's own start-up: the application-wide font and
    // settings the layouts are designed for. Nothing of the program's runs.
    void Initialize();

    // The task-bar text and the caption of the error boxes.
    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& value) { m_title = value; }

    // Makes a form of class T owned by the application. `reference` names the
    // form already while its constructor runs; after the constructor, OnCreate
    // runs (its exception goes to HandleException and creation goes on). The
    // first form created becomes the main form. If the constructor throws, the
    // reference is cleared and the exception passes on.
    template <class T> void CreateForm(T*& reference);
    TForm* MainForm() const { return m_mainForm; }

    // Shows the main form and dispatches events until it has closed.
    void Run();
    // Ends Run's dispatching.
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // An exception that escaped an event handler: shown with ShowException,
    // unless it is the quiet EAbort.
    void HandleException(const Exception& e);
    // The error box: ErrorBoxText of the message, captioned with the Title,
    // error icon, one OK button. While a box for a message is open, the same
    // message is not shown again (errors of a repeating timer do not pile up).
    void ShowException(const Exception& e);
    // A modal message box over the application; flags from MessageBoxFlags.h
    // (0: one OK button, no icon). Returns the ID of the button that closed it
    // (IDCANCEL when it was closed otherwise, IDOK for an OK-only box).
    int MessageBox(const std::string& text, const std::string& caption, int flags);

private:
    friend class TForm;

    void formCreated(TForm* form);

    // CreateForm's constructor call runs (see TForm::Close).
    bool m_creatingForm = false;

    std::unique_ptr<QApplication> m_qt;
    std::string m_title;
    TForm* m_mainForm = nullptr;
    bool m_terminated = false;
    std::vector<std::string> m_openErrorMessages; // messages whose error box is open
};

extern TApplication* Application;

// Runs a handler for an event that came from Qt. An escaping Exception (or
// any other std::exception, by its what()) goes to Application->HandleException:
// exceptions never cross Qt's event loop.
void DispatchEvent(const std::function<void()>& handler);

template <class T> void TApplication::CreateForm(T*& reference)
{
    void* memory = ::operator new(sizeof(T));
    reference = static_cast<T*>(memory);
    m_creatingForm = true;
    try {
        reference = new (memory) T(this);
    } catch (...) {
        m_creatingForm = false;
        reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    m_creatingForm = false;
    formCreated(reference);
}
