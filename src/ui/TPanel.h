#pragma once

#include "ui/TWinControl.h"

#include <string>

class PanelWidget;

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A container with a one-pixel edge (raised by default) inside its bounds;
// its aligned children are laid out inside that edge. The caption is drawn
// centred.
class TPanel : public TWinControl {
public:
    explicit TPanel(TWinControl* parent);

    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& value);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut value);

protected:
    TRect AlignRect() const override;

private:
    PanelWidget* m_panel;
    std::string m_caption;
    TBevelCut m_bevelOuter = bvRaised;
};
