#pragma once

#include <string>
#include <string_view>

namespace tarnview::media {

// The charset a subtitle file was written in, by the name iconv knows it by.
// A byte-order mark decides first; then UTF-16 without a mark, told by the zero
// bytes its ASCII characters leave on one side of each pair; then UTF-8, also
// when a few bytes are damaged among many well-formed characters; anything
// else is left to uchardet's statistics of the language's letters. An ISO
// 8859 or JIS answer is widened to the Windows code page that adds to it (as
// web browsers do), French ligatures tell ISO-8859-15 from Windows-1252, and a
// file uchardet cannot place is taken as Windows-1252.
std::string guessCharset(std::string_view bytes);

// The text of a subtitle file as UTF-8, converted from the charset
// guessCharset names, without its byte-order mark. Nothing is lost to a
// conversion that fails: a byte sequence the charset does not allow becomes
// U+FFFD and the rest converts on; a charset iconv cannot open falls back to
// Windows-1252.
std::string toUtf8(std::string_view bytes);

} // namespace tarnview::media
