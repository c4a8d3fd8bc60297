/*
 * Mirrors a caption and an alignment into a QLabel, whose plain-text format shows markup
 * characters as typed.
 */
#include "ui/TLabel.h"

#include <QLabel>

TLabel::TLabel(TWinControl* parent) : TControl(parent, new QLabel)
{
    m_label = static_cast<QLabel*>(Widget());
    m_label->setTextFormat(Qt::PlainText);
    // QLabel centres text vertically by default, so the starting alignment is written out to put
    // it at the top.
    SetAlignment(taLeftJustify);
}

void TLabel::SetCaption(const std::string& value)
{
    m_caption = value;
    m_label->setText(QString::fromStdString(value));
}

void TLabel::SetAlignment(TAlignment value)
{
    m_alignment = value;
    const Qt::Alignment across = value == taCenter         ? Qt::AlignHCenter
                                 : value == taRightJustify ? Qt::AlignRight
                                                           : Qt::AlignLeft;
    m_label->setAlignment(across | Qt::AlignTop);
}
