#pragma once

#include "ui/TSet.h"
#include "ui/TShiftState.h"
#include "ui/TWinControl.h"

#include <memory>
#include <string>
#include <vector>

class CaptionBar;
class QDropEvent;
class QEventLoop;
class QSize;
class TMainMenu;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TPosition { poDesigned, poScreenCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TDropFilesEvent = std::function<void(TObject* Sender, const std::vector<std::string>& Files)>;

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// A top-level window: a Qt window holding the menu bar and the client area.
//
// Left, Top, Width and Height are the outer bounds: the client area plus the
// frame, the caption and the menu bar. Until the window has been mapped, the
// frame is assumed (sizeable: 4 pixels on each side and a 30-pixel caption
// including the top edge; single and dialog: 3 pixels and 29; none: nothing)
// and the menu bar 20 pixels high; afterwards the window system's figures
// count. A dialog without the system menu gets no title bar, and so no title
// buttons, from the window manager: it draws its caption itself, a 20-pixel
// strip that counts as its frame. A change of frame keeps the client size.
//
// A form works the same whether shown or not: sizes, layout and OnResize.
// OnResize runs inside every assignment that changes the client size, after
// the aligned children are laid out, and when the user resizes the window.
class TForm : public TWinControl {
public:
    explicit TForm(TObject* owner = nullptr);
    ~TForm() override;

    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& value);

    TRect ClientRect() const override;

    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    // While shown, a change re-creates the window and runs OnShow again.
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons BorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons value);
    TPosition Position() const { return m_position; }
    void SetPosition(TPosition value) { m_position = value; }
    TWindowState WindowState() const { return m_windowState; }
    void SetWindowState(TWindowState value);
    TMainMenu* Menu() const { return m_menu; }
    void SetMenu(TMainMenu* value);

    // Showing runs OnShow, then, the first time, the placement of Position and
    // the first size notice (layout and OnResize), then OnActivate.
    void SetVisible(bool value) override;
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Active() const;

    // Runs OnClose with the action caHide. For the main form the application
    // then ends; otherwise the action is carried out. An exception from
    // OnClose goes to the application's error box and the close goes on.
    // Closing a modal form ends its modal showing. A form of CreateForm
    // closed while its constructor still runs (it showed the form and waits)
    // runs no OnClose, since OnCreate has not read what OnClose would store:
    // the first form ends the application, any other hides.
    void Close();
    // Shows the form modally and returns its ModalResult once it has closed.
    // Timers and posted events keep running meanwhile. An exception from
    // OnActivate or OnClose goes to the error box and the form stays shown:
    // a close whose OnClose fails is cancelled.
    int ShowModal();
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int value);

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnActivate;
    TNotifyEvent OnResize;
    TNotifyEvent OnDestroy;
    TCloseEvent OnClose;
    // Keys typed while no control of the form has the keyboard focus.
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    // Keys pressed while the form is the active window, whichever of its
    // controls has the keyboard focus, before that control sees them.
    TShortCutEvent OnShortCut;
    // Local files and web (http, https) addresses dropped on the window, in
    // the order the drop lists them. A drop that carries neither, or comes
    // while another window is modal, is refused and never arrives here.
    TDropFilesEvent OnDropFiles;

protected:
    void Resized() override;
    void BeforeDestruction() override;
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void PushGeometry() override;
    QWidget* ClientWidget() const override { return m_client; }

private:
    friend class TApplication;

    void DoCreate();
    // A borderless maximised form covers the whole primary screen.
    bool fillsScreen() const;
    void showWindow();
    void applyWindowFlags();
    bool drawsOwnCaption() const;
    int ownCaptionHeight() const;
    TRect frameExtents() const;
    int menuBarHeight() const;
    int naturalMenuBarHeight() const;
    void keepClientSize(const TRect& oldFrame, int oldMenuBarHeight);
    void learnFrame();
    void windowResized(const QSize& size);
    void windowMoved();
    bool closeModal();
    bool fileDrop(QDropEvent* event);
    bool previewKey(QObject* receiver, QEvent* event);

    QWidget* m_window = nullptr;        // owned by TControl
    QWidget* m_client = nullptr;        // a child of m_window
    CaptionBar* m_captionBar = nullptr; // a child of m_window, once needed
    std::string m_caption;
    TFormBorderStyle m_borderStyle = bsSizeable;
    TBorderIcons m_borderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition m_position = poDesigned;
    TWindowState m_windowState = wsNormal;
    TMainMenu* m_menu = nullptr;
    bool m_mapped = false; // the window system reported the frame
    TRect m_frame;         // as reported, once m_mapped
    bool m_shownBefore = false;
    bool m_awaitsCreate = false; // made by CreateForm, whose OnCreate has not run
    QEventLoop* m_modalLoop = nullptr;
    int m_modalResult = mrNone;
    std::unique_ptr<QObject> m_keyPreview; // watches the application's key presses
};
