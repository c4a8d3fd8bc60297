#include "ui/TForm.h"

#include "ui/CaptionBar.h"
#include "ui/KeyCodes.h"
#include "ui/ScreenCenter.h"
#include "ui/TApplication.h"
#include "ui/TMainMenu.h"
#include "ui/TScreen.h"

#include <QApplication>
#include <QDropEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

// Frame assumed until the window system reports the real one: left, caption
// (with the top edge), right and bottom edges.
constexpr TRect kSizeableFrame{4, 30, 4, 4};
constexpr TRect kFixedFrame{3, 29, 3, 3};
constexpr int kAssumedMenuBarHeight = 20;

// Hands every event of the application to a function first: keys go to the
// widget with the focus, never to the form, so the form looks at them all.
class EventPreview final : public QObject {
public:
    explicit EventPreview(std::function<bool(QObject*, QEvent*)> preview)
        : m_preview(std::move(preview))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return m_preview(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> m_preview;
};

} // namespace

TForm::TForm(TObject* owner)
    : TWinControl(dynamic_cast<TComponent*>(owner), nullptr, new QWidget), m_window(Widget()),
      m_client(new QWidget(m_window))
{
    // The first form made while CreateForm runs is its own.
    m_awaitsCreate = Application && std::exchange(Application->m_creatingForm, false);
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    m_window->setAcceptDrops(true);
    m_client->setAutoFillBackground(true);
    m_keyPreview = std::make_unique<EventPreview>(
        [this](QObject* receiver, QEvent* event) { return previewKey(receiver, event); });
    QCoreApplication::instance()->installEventFilter(m_keyPreview.get());
    applyWindowFlags();
    const TRect frame = frameExtents();
    StoreBounds(0, 0, frame.Left + frame.Right, frame.Top + frame.Bottom);
    PushGeometry();
}

TForm::~TForm()
{
    if (Application && Application->m_mainForm == this)
        Application->m_mainForm = nullptr;
}

void TForm::DoCreate()
{
    m_awaitsCreate = false;
    if (OnCreate)
        DispatchEvent([this] { OnCreate(this); });
}

void TForm::BeforeDestruction()
{
    m_window->hide();
    StoreVisible(false);
    if (OnDestroy)
        DispatchEvent([this] { OnDestroy(this); });
}

void TForm::SetCaption(const std::string& value)
{
    m_caption = value;
    m_window->setWindowTitle(QString::fromStdString(value));
    if (m_captionBar)
        m_captionBar->update();
}

bool TForm::drawsOwnCaption() const
{
    return m_borderStyle == bsDialog && !m_borderIcons.Contains(biSystemMenu);
}

int TForm::ownCaptionHeight() const
{
    return drawsOwnCaption() ? CaptionBar::kHeight : 0;
}

TRect TForm::frameExtents() const
{
    if (m_mapped)
        return m_frame;
    if (drawsOwnCaption())
        return {0, CaptionBar::kHeight, 0, 0};
    switch (m_borderStyle) {
    case bsNone:
        return {};
    case bsSingle:
    case bsDialog:
        return kFixedFrame;
    case bsSizeable:
        break;
    }
    return kSizeableFrame;
}

int TForm::menuBarHeight() const
{
    if (!m_menu)
        return 0;
    return m_mapped ? naturalMenuBarHeight() : kAssumedMenuBarHeight;
}

int TForm::naturalMenuBarHeight() const
{
    if (!m_menu || !m_menu->MenuBar())
        return 0;
    const QMenuBar* bar = m_menu->MenuBar();
    const TRect frame = frameExtents();
    const int height = bar->heightForWidth(std::max(Width() - frame.Left - frame.Right, 1));
    return height > 0 ? height : bar->sizeHint().height();
}

TRect TForm::ClientRect() const
{
    const TRect frame = frameExtents();
    const int width = Width() - frame.Left - frame.Right;
    const int height = Height() - frame.Top - frame.Bottom - menuBarHeight();
    return {0, 0, std::max(width, 0), std::max(height, 0)};
}

void TForm::keepClientSize(const TRect& oldFrame, int oldMenuBarHeight)
{
    const int clientWidth = Width() - oldFrame.Left - oldFrame.Right;
    const int clientHeight = Height() - oldFrame.Top - oldFrame.Bottom - oldMenuBarHeight;
    const TRect frame = frameExtents();
    StoreBounds(Left(), Top(), clientWidth + frame.Left + frame.Right,
                clientHeight + frame.Top + frame.Bottom + menuBarHeight());
}

void TForm::SetMenu(TMainMenu* value)
{
    if (m_menu == value)
        return;
    const TRect frame = frameExtents();
    const int oldMenuBarHeight = menuBarHeight();
    if (m_menu && m_menu->MenuBar())
        m_menu->MenuBar()->setParent(nullptr);
    m_menu = value;
    if (m_menu && m_menu->MenuBar()) {
        m_menu->MenuBar()->setParent(m_window);
        m_menu->MenuBar()->show();
    }
    keepClientSize(frame, oldMenuBarHeight);
    PushGeometry();
}

void TForm::PushGeometry()
{
    const TRect client = ClientRect();
    const int menuHeight = naturalMenuBarHeight();
    const int captionHeight = ownCaptionHeight();
    const QSize windowSize(client.Width(), captionHeight + menuHeight + client.Height());
    if (m_captionBar)
        m_captionBar->setGeometry(0, 0, client.Width(), captionHeight);
    if (m_menu && m_menu->MenuBar())
        m_menu->MenuBar()->setGeometry(0, captionHeight, client.Width(), menuHeight);
    m_client->setGeometry(0, captionHeight + menuHeight, client.Width(), client.Height());
    if (m_borderStyle == bsSizeable) {
        m_window->setMinimumSize(0, 0);
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        m_window->setFixedSize(windowSize); // the user cannot resize; the program can
    }
    m_window->resize(windowSize);
    m_window->move(Left(), Top());
}

void TForm::Resized()
{
    if (OnResize)
        OnResize(this);
}

void TForm::applyWindowFlags()
{
    Qt::WindowFlags flags = Qt::Window;
    if (m_borderStyle == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else if (drawsOwnCaption()) {
        // No title bar from the window manager, so none of its buttons either.
        flags |= Qt::Dialog | Qt::CustomizeWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (m_borderStyle == bsDialog)
            flags |= Qt::Dialog;
        if (m_borderIcons.Contains(biSystemMenu)) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            const bool resizable = m_borderStyle == bsSizeable || m_borderStyle == bsSingle;
            if (resizable && m_borderIcons.Contains(biMinimize))
                flags |= Qt::WindowMinimizeButtonHint;
            if (resizable && m_borderIcons.Contains(biMaximize))
                flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    m_window->setWindowFlags(flags);
    if (drawsOwnCaption() && !m_captionBar)
        m_captionBar = new CaptionBar(m_window);
    if (m_captionBar)
        m_captionBar->setVisible(drawsOwnCaption());
}

void TForm::SetBorderStyle(TFormBorderStyle value)
{
    if (m_borderStyle == value)
        return;
    const TRect frame = frameExtents();
    const int oldMenuBarHeight = menuBarHeight();
    m_borderStyle = value;
    // The new window's frame is unknown until the window system maps it.
    m_mapped = false;
    keepClientSize(frame, oldMenuBarHeight);
    applyWindowFlags(); // hides a shown window: Qt re-creates it
    PushGeometry();
    if (Visible()) {
        if (OnShow)
            OnShow(this);
        showWindow();
    }
}

void TForm::SetBorderIcons(TBorderIcons value)
{
    if (m_borderIcons == value)
        return;
    const TRect frame = frameExtents();
    const int oldMenuBarHeight = menuBarHeight();
    m_borderIcons = value;
    // The frame may change with the title bar: learnt again once mapped.
    m_mapped = false;
    keepClientSize(frame, oldMenuBarHeight);
    applyWindowFlags();
    PushGeometry();
    if (Visible())
        showWindow();
}

void TForm::SetWindowState(TWindowState value)
{
    if (m_windowState == value)
        return;
    m_windowState = value;
    if (Visible())
        showWindow();
}

bool TForm::fillsScreen() const
{
    return m_borderStyle == bsNone && m_windowState == wsMaximized;
}

void TForm::showWindow()
{
    switch (m_windowState) {
    case wsMaximized:
        if (fillsScreen()) {
            // The window system's full-screen state puts the window above
            // panels; the geometry is set as well, so that it also covers the
            // screen where no window manager acts on that state.
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            SetBounds(screen.x(), screen.y(), screen.width(), screen.height());
            m_window->showFullScreen();
        } else {
            m_window->showMaximized();
        }
        break;
    case wsMinimized:
        m_window->showMinimized();
        break;
    case wsNormal:
        m_window->showNormal();
        break;
    }
    m_window->raise();
    m_window->activateWindow();
}

void TForm::SetVisible(bool value)
{
    if (Visible() == value)
        return;
    StoreVisible(value);
    if (!value) {
        if (m_modalLoop)
            SetModalResult(mrCancel); // hiding ends a modal showing
        const bool wasActive = Active();
        m_window->hide();
        TForm* mainForm = Application ? Application->MainForm() : nullptr;
        if (wasActive && mainForm && mainForm != this && mainForm->Visible())
            mainForm->m_window->activateWindow();
        return;
    }
    const bool firstShowing = !m_shownBefore;
    m_shownBefore = true;
    // The window appears even when OnShow fails; the error then reaches the caller.
    struct FinishShowing {
        TForm& form;
        bool firstShowing;
        ~FinishShowing()
        {
            if (firstShowing && form.m_position == poScreenCenter) {
                form.SetBounds(ScreenCenterOrigin(Screen->Width(), form.Width()),
                               ScreenCenterOrigin(Screen->Height(), form.Height()), form.Width(),
                               form.Height());
            }
            form.showWindow();
        }
    };
    {
        FinishShowing finish{*this, firstShowing};
        if (OnShow)
            OnShow(this);
    }
    // A window's first showing brings it its size, as on any resize.
    if (firstShowing)
        SizeChanged();
    if (!OnActivate)
        return;
    // A modal showing goes on after the error box: the dialog stays up.
    if (m_modalLoop)
        DispatchEvent([this] { OnActivate(this); });
    else
        OnActivate(this);
}

bool TForm::Active() const
{
    return m_window->isActiveWindow();
}

void TForm::Close()
{
    if (m_modalLoop) {
        SetModalResult(mrCancel); // the modal showing runs OnClose as it ends
        return;
    }
    if (m_awaitsCreate) {
        if (Application && !Application->MainForm())
            Application->Terminate();
        else
            Hide();
        return;
    }
    TCloseAction action = caHide;
    // A failing handler is shown and the close goes on with the action as it
    // stands: a window that cannot be closed is worse than a setting not stored.
    if (OnClose)
        DispatchEvent([this, &action] { OnClose(this, action); });
    if (action == caNone)
        return;
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        Hide();
        // Not while the event that closed it may still use it; not at all
        // when its owner destroys it first (its window goes with it).
        QMetaObject::invokeMethod(
            qApp,
            [this, window = QPointer<QWidget>(m_window)] {
                if (!window)
                    return;
                BeforeDestruction();
                delete this;
            },
            Qt::QueuedConnection);
        break;
    case caNone:
        break;
    }
}

void TForm::SetModalResult(int value)
{
    m_modalResult = value;
    if (m_modalLoop && value != mrNone)
        m_modalLoop->quit();
}

int TForm::ShowModal()
{
    if (Visible() || m_modalLoop)
        throw Exception("Cannot make a visible window modal");
    QEventLoop loop;
    struct EndModal {
        TForm& form;
        ~EndModal()
        {
            form.m_modalLoop = nullptr;
            form.Hide();
            form.m_window->setWindowModality(Qt::NonModal);
        }
    } endModal{*this};
    m_modalLoop = &loop;
    m_modalResult = mrNone;
    m_window->setWindowModality(Qt::ApplicationModal);
    Show();
    while (!(Application && Application->Terminated())) {
        if (m_modalResult == mrNone)
            loop.exec();
        if (m_modalResult != mrNone && closeModal())
            break;
    }
    return m_modalResult;
}

// Runs OnClose for the result set; false when the form stays open. A close
// asked for while the handler runs (from the loop of the box that shows its
// error) is not lost: it stands as the new result, and runs next.
bool TForm::closeModal()
{
    const int result = std::exchange(m_modalResult, mrNone);
    TCloseAction action = caHide;
    bool finished = true;
    if (OnClose) {
        finished = false;
        DispatchEvent([this, &action, &finished] {
            OnClose(this, action);
            finished = true;
        });
    }
    // The handler keeps the dialog open by asking so or by failing: what it
    // could not finish (storing the dialog's choices) would be lost otherwise.
    if ((!finished || action == caNone) && Visible())
        return false;
    m_modalResult = result;
    return true;
}

void TForm::learnFrame()
{
    if (!m_window->isVisible())
        return;
    const QRect outer = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    const TRect frame{inner.left() - outer.left(), inner.top() - outer.top() + ownCaptionHeight(),
                      outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    if (m_mapped && frame == m_frame)
        return;
    const TRect oldFrame = frameExtents();
    const int oldMenuBarHeight = menuBarHeight();
    m_mapped = true;
    m_frame = frame;
    keepClientSize(oldFrame, oldMenuBarHeight);
}

void TForm::windowResized(const QSize& size)
{
    const TRect client = ClientRect();
    const int menuHeight = naturalMenuBarHeight();
    const int captionHeight = ownCaptionHeight();
    if (size == QSize(client.Width(), captionHeight + menuHeight + client.Height()))
        return; // the answer to the program's own sizing
    // The user or the window manager resized the window.
    const TRect frame = frameExtents();
    DispatchEvent([&] {
        SetLaidOutBounds(Left(), Top(), size.width() + frame.Left + frame.Right,
                         size.height() - captionHeight - menuHeight + menuBarHeight() + frame.Top +
                             frame.Bottom);
    });
}

void TForm::windowMoved()
{
    const QPoint position = m_window->frameGeometry().topLeft();
    StoreBounds(position.x(), position.y(), Width(), Height());
}

bool TForm::WidgetEvent(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return TWinControl::WidgetEvent(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        learnFrame();
        return false;
    case QEvent::Move:
        if (m_window->isVisible()) {
            learnFrame();
            windowMoved();
        }
        return false;
    case QEvent::Resize:
        if (m_window->isVisible()) {
            learnFrame();
            windowResized(static_cast<QResizeEvent*>(event)->size());
        }
        return false;
    case QEvent::Close:
        event->ignore();
        DispatchEvent([this] { Close(); });
        return true;
    case QEvent::KeyPress: {
        QWidget* focus = m_window->focusWidget();
        if (focus && focus != m_window)
            return false; // a control has the keyboard focus: the key is its own
        auto* key = static_cast<QKeyEvent*>(event);
        if (OnKeyDown) {
            unsigned short code = VirtualKeyCode(*key);
            DispatchEvent([&] { OnKeyDown(this, code, KeyShiftState(*key)); });
        }
        char typed = TypedCharacter(*key);
        if (OnKeyPress && typed != 0)
            DispatchEvent([&] { OnKeyPress(this, typed); });
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return fileDrop(static_cast<QDropEvent*>(event));
    default:
        return TWinControl::WidgetEvent(watched, event);
    }
}

bool TForm::previewKey(QObject* receiver, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !OnShortCut)
        return false;
    // A key goes to the focus widget (the window when none has the focus),
    // then to each parent that ignores it: it is seen once, at the first.
    QWidget* focus = m_window->focusWidget();
    if (receiver != (focus ? focus : m_window) || !m_window->isActiveWindow())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const unsigned short code = VirtualKeyCode(*key);
    const char typed = TypedCharacter(*key);
    bool handled = false;
    DispatchEvent([&] { OnShortCut(this, code, KeyShiftState(*key), typed, handled); });
    return handled;
}

bool TForm::fileDrop(QDropEvent* event)
{
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdString());
        // A link dragged from a web browser comes as its address.
        else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            files.push_back(url.toString(QUrl::FullyEncoded).toStdString());
    }
    const QWidget* modal = QApplication::activeModalWidget();
    if (!OnDropFiles || files.empty() || (modal && modal != m_window)) {
        event->ignore();
        return true;
    }
    event->acceptProposedAction();
    if (event->type() == QEvent::Drop)
        DispatchEvent([&] { OnDropFiles(this, files); });
    return true;
}
