#pragma once

#include <string>
#include <string_view>

namespace tarnview::media {

// The text of a subtitle file as UTF-8, whatever it was written in: UTF-8
// (with or without a byte-order mark), UTF-16 with a byte-order mark, or, for
// bytes that are not UTF-8, a legacy 8-bit code page told from the bytes:
// Windows-1251 where most letters lie above 0x7F (Cyrillic text), otherwise
// Windows-1252 (Western European text).
std::string toUtf8(std::string_view bytes);

} // namespace tarnview::media
