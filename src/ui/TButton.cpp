/*
 * Wraps a QPushButton: the mouse, Click and the Escape shortcut all end in its clicked signal,
 * which runs OnClick through DispatchEvent.
 */
#include "ui/TButton.h"

#include "ui/TApplication.h"

#include <QPushButton>
#include <QShortcut>

TButton::TButton(TWinControl* parent) : TWinControl(parent, new QPushButton)
{
    m_button = static_cast<QPushButton*>(Widget());
    // In a dialog, an auto-default button could be pressed by Enter.
    m_button->setAutoDefault(false);
    QObject::connect(m_button, &QPushButton::clicked, [this] {
        if (OnClick)
            DispatchEvent([this] { OnClick(this); });
    });
}

void TButton::SetCaption(const std::string& value)
{
    m_caption = value;
    m_button->setText(QString::fromStdString(value));
}

void TButton::SetCancel(bool value)
{
    // Setting true twice would otherwise leave two Escape shortcuts, which Qt treats as ambiguous
    // and does not activate.
    if (value == Cancel())
        return;
    if (value) {
        m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_button);
        m_escape->setContext(Qt::WindowShortcut);
        QObject::connect(m_escape, &QShortcut::activated, m_button, &QPushButton::click);
    } else {
        delete m_escape;
        m_escape = nullptr;
    }
}

void TButton::Click()
{
    m_button->click();
}
