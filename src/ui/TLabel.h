#pragma once

#include "ui/TControl.h"

#include <string>

class QLabel;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// A line of text at the top of its bounds, aligned across their width.
class TLabel : public TControl {
public:
    explicit TLabel(TWinControl* parent);

    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& value);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);

private:
    QLabel* m_label;
    std::string m_caption;
    TAlignment m_alignment = taLeftJustify;
};
