/*
 * Wraps a QCheckBox, which holds the checked state itself; the caption is also kept here.
 */
#include "ui/TCheckBox.h"

#include "ui/TApplication.h"

#include <QCheckBox>

TCheckBox::TCheckBox(TWinControl* parent) : TWinControl(parent, new QCheckBox)
{
    m_box = static_cast<QCheckBox*>(Widget());
    // setChecked emits toggled but not clicked, so SetChecked does not run OnClick.
    QObject::connect(m_box, &QCheckBox::clicked, [this] {
        if (OnClick)
            DispatchEvent([this] { OnClick(this); });
    });
}

void TCheckBox::SetCaption(const std::string& value)
{
    m_caption = value;
    m_box->setText(QString::fromStdString(value));
}

bool TCheckBox::Checked() const
{
    return m_box->isChecked();
}

void TCheckBox::SetChecked(bool value)
{
    m_box->setChecked(value);
}
