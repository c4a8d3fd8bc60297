/*
 * Passes a caption and a bevel on to a PanelWidget and keeps aligned children clear of the edge.
 */
#include "ui/TPanel.h"

#include "ui/PanelWidget.h"

TPanel::TPanel(TWinControl* parent) : TWinControl(parent, new PanelWidget)
{
    m_panel = static_cast<PanelWidget*>(Widget());
}

void TPanel::SetCaption(const std::string& value)
{
    m_caption = value;
    m_panel->setCaption(QString::fromStdString(value));
}

void TPanel::SetBevelOuter(TBevelCut value)
{
    if (m_bevelOuter == value)
        return;
    m_bevelOuter = value;
    m_panel->setEdge(value == bvNone     ? PanelWidget::Edge::None
                     : value == bvRaised ? PanelWidget::Edge::Raised
                                         : PanelWidget::Edge::Lowered);
    // AlignRect depends on m_bevelOuter, so the children are laid out again once the new value is
    // stored.
    Realign();
}

TRect TPanel::AlignRect() const
{
    TRect area = ClientRect();
    // With an edge, a 100 by 40 panel leaves its children 1, 1 to 99, 39.
    if (m_bevelOuter != bvNone) {
        area.Left += 1;
        area.Top += 1;
        area.Right -= 1;
        area.Bottom -= 1;
    }
    return area;
}
