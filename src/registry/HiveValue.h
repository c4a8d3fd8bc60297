#pragma once

#include <cstdint>
#include <string>

// The kinds of data a registry value holds.
enum class ValueType { String, ExpandString, Number, Binary };

// One typed value: text and binary data live in bytes, a 32-bit number in number.
struct HiveValue {
    ValueType type = ValueType::String;
    std::string bytes;
    std::uint32_t number = 0;

    bool operator==(const HiveValue&) const = default;
};
