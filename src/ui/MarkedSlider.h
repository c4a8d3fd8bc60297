#pragma once

#include <QSlider>

#include <vector>

// A QSlider that draws marks over its groove and tick marks at given values
// (the starts of chapters on the seek bar), and tells which value lies under
// a point and where a value lies.
class MarkedSlider final : public QSlider {
public:
    explicit MarkedSlider(Qt::Orientation orientation) : QSlider(orientation) {}

    const std::vector<int>& marks() const { return m_marks; }
    void setMarks(std::vector<int> values);

    // The value whose handle centre lies nearest to x, clamped to the range.
    int valueAt(int x) const;
    // The x of the handle's centre at value.
    int xOf(int value) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Track {
        int start; // x of the handle's centre at the minimum
        int span;  // pixels from there to its centre at the maximum
    };
    Track track() const;

    std::vector<int> m_marks;
};
