#pragma once

#include <string>

// Removes leading and trailing characters whose codes are below 33 (blanks and
// control characters); bytes of multi-byte UTF-8 characters are never removed.
std::string Trim(const std::string& text);

// Lower case of UTF-8 text by Unicode's simple case mapping. Bytes that do not
// form valid UTF-8 are kept as they are.
std::string AnsiLowerCase(const std::string& text);
