#pragma once

#include <initializer_list>

// A set of the members of a small enumeration, as the platform's set
// properties use it (ShiftState, BorderIcons): `Contains`, `<<` adds, `>>` removes.
template <class Element> class TSet {
public:
    TSet() = default;
    TSet(std::initializer_list<Element> elements)
    {
        for (Element element : elements)
            *this << element;
    }

    bool Contains(Element element) const { return (m_bits & bit(element)) != 0; }
    bool Empty() const { return m_bits == 0; }
    TSet& operator<<(Element element)
    {
        m_bits |= bit(element);
        return *this;
    }
    TSet& operator>>(Element element)
    {
        m_bits &= ~bit(element);
        return *this;
    }
    friend bool operator==(const TSet&, const TSet&) = default;

private:
    static unsigned bit(Element element) { return 1u << static_cast<unsigned>(element); }

    unsigned m_bits = 0;
};
