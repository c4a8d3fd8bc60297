#pragma once

#include <QString>
#include <QWidget>

// A panel's face: the background, an optional one-pixel raised or lowered
// edge inside its bounds, and a caption centred in it.
class PanelWidget final : public QWidget {
public:
    enum class Edge { None, Lowered, Raised };

    PanelWidget();

    void setEdge(Edge edge);
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Edge m_edge = Edge::Raised;
    QString m_caption;
};
