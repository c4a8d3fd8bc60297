#include "ui/TPointerWatch.h"

#include "ui/TForm.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>
#include <QWindow>

TPointerWatch::TPointerWatch(TForm* form) : m_form(form)
{
    m_rest.setSingleShot(true);
    m_rest.setInterval(kRestMilliseconds);
    QObject::connect(&m_rest, &QTimer::timeout, [this] { rested(); });
    // The form's window gets every move of the pointer over it, whichever of
    // its widgets lies under the pointer and whether or not that one tracks
    // the mouse; the window exists only once the form has been shown.
    qApp->installEventFilter(this);
}

TPointerWatch::~TPointerWatch()
{
    qApp->removeEventFilter(this);
}

bool TPointerWatch::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* window = m_form->Widget();
    if (watched == window->windowHandle()) {
        if (event->type() == QEvent::MouseMove)
            moved();
    } else if (watched == window) {
        if (event->type() == QEvent::Show) {
            m_rest.start();
        } else if (event->type() == QEvent::Hide) {
            m_rest.stop();
            showPointer();
            if (OnRest)
                OnRest(nullptr);
        }
    }
    return false;
}

void TPointerWatch::moved()
{
    showPointer();
    m_rest.start();
    if (OnMove)
        OnMove(nullptr);
}

void TPointerWatch::rested()
{
    if (m_keepOver && m_keepOver->Visible()) {
        QWidget* keep = m_keepOver->Widget();
        if (keep->rect().contains(keep->mapFromGlobal(QCursor::pos()))) {
            m_rest.start();
            return;
        }
    }
    m_form->Widget()->setCursor(Qt::BlankCursor);
    m_hidden = true;
    if (OnRest)
        OnRest(nullptr);
}

void TPointerWatch::showPointer()
{
    if (!m_hidden)
        return;
    m_form->Widget()->unsetCursor();
    m_hidden = false;
}
