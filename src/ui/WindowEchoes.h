#pragma once

#include <QPoint>
#include <QSize>

#include <vector>

// Recognises the window system's reports of geometry that the program itself
// asked for. A shown window reports each requested size and position back,
// possibly late and after a newer request; those reports must not count as
// the user moving or resizing the window.
class WindowEchoes {
public:
    void expectSize(QSize size) { expect(m_sizes, size); }
    void expectPosition(QPoint position) { expect(m_positions, position); }
    // True when the report answers a request; it and older requests are done.
    bool isSizeEcho(QSize size) { return consume(m_sizes, size); }
    bool isPositionEcho(QPoint position) { return consume(m_positions, position); }
    void clear()
    {
        m_sizes.clear();
        m_positions.clear();
    }

private:
    // Enough for a burst of assignments inside one handler; a request whose
    // answer never comes is forgotten after that many newer ones.
    static constexpr std::size_t kKept = 16;

    template <class T> static void expect(std::vector<T>& requests, T value)
    {
        if (!requests.empty() && requests.back() == value)
            return;
        if (requests.size() == kKept)
            requests.erase(requests.begin());
        requests.push_back(value);
    }

    template <class T> static bool consume(std::vector<T>& requests, T value)
    {
        for (auto it = requests.begin(); it != requests.end(); ++it) {
            if (*it == value) {
                requests.erase(requests.begin(), it + 1);
                return true;
            }
        }
        return false;
    }

    std::vector<QSize> m_sizes;
    std::vector<QPoint> m_positions;
};
