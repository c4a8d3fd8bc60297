#pragma once

#include "registry/HiveKey.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

// Why a hive's text was refused, and on which line (counted from 1).
struct HiveSyntaxError {
    std::size_t line = 0;
    std::string reason;

    std::string text() const { return "line " + std::to_string(line) + ": " + reason; }
};

// The hive text form, described in HiveFormat.md. parseHive accepts exactly what
// formatHive writes, plus comments, blank lines and spacing; anything else (a
// truncated file included) is an error rather than a partial tree.
std::variant<HiveKey, HiveSyntaxError> parseHive(std::string_view text);
std::string formatHive(const HiveKey& root);
