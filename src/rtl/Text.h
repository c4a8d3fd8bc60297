#pragma once

#include <string>
#include <string_view>

// Removes leading and trailing characters whose codes are below 33 (blanks and
// control characters); bytes of multi-byte UTF-8 characters are never removed.
std::string Trim(const std::string& text);

// Lower case of UTF-8 text by Unicode's simple case mapping. Bytes that do not
// form valid UTF-8 are kept as they are.
std::string AnsiLowerCase(const std::string& text);

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF.
bool IsUtf8(std::string_view bytes);

// The length of the well-formed UTF-8 character that starts at text[at], as
// IsUtf8 judges it; 0 when none does.
std::size_t Utf8CharacterLength(std::string_view text, std::size_t at);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);
