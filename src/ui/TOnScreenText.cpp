/*
 * Shows a short text on one QLabel and hides it again when a single-shot timer runs out. Both show
 * methods get the label from labelIn, fill it and call start; the timeout calls Hide. The label is
 * a child of the widget it shows in, so it can vanish with that widget, and m_label is a QPointer
 * that turns null when it does.
 */
#include "ui/TOnScreenText.h"

#include "ui/TMainMenu.h"
#include "ui/TWinControl.h"

#include <QLabel>
#include <QMenuBar>
#include <QTimer>

namespace {

constexpr int kMargin = 8;

// Light text on a dark, half-transparent box reads on any picture.
const char* const kOverPictureStyle = "QLabel { color: white; background: rgba(0, 0, 0, 160);"
                                      " padding: 3px 6px; border-radius: 3px; }";
const char* const kInMenuBarStyle = "QLabel { padding: 0px 6px; }";

} // namespace

TOnScreenText::TOnScreenText() : m_timer(std::make_unique<QTimer>())
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(kShowMilliseconds);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Hide(); });
}

TOnScreenText::~TOnScreenText()
{
    // Null when the parent widget has already deleted the label, and deleting null does nothing.
    delete m_label.data();
}

void TOnScreenText::ShowOver(TWinControl* control, const std::string& text)
{
    QLabel* label = labelIn(control->Widget(), true);
    label->setText(QString::fromStdString(text));
    // No layout manages the label here, so its size has to be fitted to each new text.
    label->adjustSize();
    label->move(kMargin, kMargin);
    label->raise();
    label->show();
    start();
}

void TOnScreenText::ShowInMenuBar(TMainMenu* menu, const std::string& text)
{
    QMenuBar* bar = menu->MenuBar();
    QLabel* label = labelIn(bar, false);
    label->setText(QString::fromStdString(text));
    if (bar->cornerWidget(Qt::TopRightCorner) != label)
        bar->setCornerWidget(label, Qt::TopRightCorner);
    label->show();
    start();
}

void TOnScreenText::Hide()
{
    m_timer->stop();
    if (m_label)
        m_label->hide();
}

std::string TOnScreenText::Text() const
{
    // isVisible is also false while a parent widget is hidden, so the text then counts as not
    // showing.
    return m_label && m_label->isVisible() ? m_label->text().toStdString() : std::string();
}

// One label at a time, moved to where the text shows now.
QLabel* TOnScreenText::labelIn(QWidget* parent, bool overPicture)
{
    if (m_label && m_label->parentWidget() != parent) {
        if (auto* bar = qobject_cast<QMenuBar*>(m_label->parentWidget());
            bar && bar->cornerWidget(Qt::TopRightCorner) == m_label)
            bar->setCornerWidget(nullptr, Qt::TopRightCorner);
        // Deleting the label clears the QPointer, so the test below makes a new one, with the
        // style for its new place.
        delete m_label.data();
    }
    if (!m_label) {
        m_label = new QLabel(parent);
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->setStyleSheet(overPicture ? kOverPictureStyle : kInMenuBarStyle);
    }
    return m_label;
}

void TOnScreenText::start()
{
    // Starting a running QTimer begins its interval again: a second text 1500 ms after the first
    // stays until 3500 ms.
    m_timer->start();
}
