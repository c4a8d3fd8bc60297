/*
 * Trims, lower-cases and checks UTF-8 text held in byte strings. decodeUtf8() is the one judge of
 * what is well formed, and the public functions walk the text by the length it returns.
 * AnsiLowerCase() decodes each character, maps it through a fixed locale's table and encodes it
 * again with AppendUtf8().
 */
#include "rtl/Text.h"

#include <cwctype>
#include <locale>
#include <optional>

namespace {

bool isTrimmed(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // trimmed as if they were blanks.
    return static_cast<unsigned char>(c) < 33;
}

struct DecodedCharacter {
    char32_t codePoint;
    std::size_t length;
};

// Decodes one well-formed UTF-8 sequence at text[at]; nullopt for anything else.
std::optional<DecodedCharacter> decodeUtf8(std::string_view text, std::size_t at)
{
    // The byte is read before any length check, so at must be less than text.size().
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t codePoint = 0;
    if (lead < 0x80)
        return DecodedCharacter{lead, 1};
    // The high bits of the lead byte tell the sequence length and the remaining low bits start the
    // code point. A lone continuation byte (10xxxxxx) matches no case.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size())
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Indexed by length, the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // which is below 0x80, and is refused as overlong.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return std::nullopt;
    return DecodedCharacter{codePoint, length};
}

// The case table of the C.UTF-8 locale, which glibc always has, so that the
// result does not depend on the user's locale settings.
const std::ctype<wchar_t>& unicodeCaseTable()
{
    // Static because the facet returned by reference lives only as long as a locale that holds it.
    static const std::locale locale("C.UTF-8");
    return std::use_facet<std::ctype<wchar_t>>(locale);
}

} // namespace

std::string Trim(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isTrimmed(text[first]))
        ++first;
    while (last > first && isTrimmed(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::string AnsiLowerCase(const std::string& text)
{
    const auto& caseTable = unicodeCaseTable();
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto character = decodeUtf8(text, at);
        if (!character) {
            // Advancing by a single byte lets decoding pick up again at the next valid character.
            out += text[at++];
            continue;
        }
        const auto lower = caseTable.tolower(static_cast<wchar_t>(character->codePoint));
        AppendUtf8(out, static_cast<char32_t>(lower));
        // The step is the length of the source character; its lower-case form may take a different
        // number of bytes.
        at += character->length;
    }
    return out;
}

bool IsUtf8(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const auto character = decodeUtf8(bytes, at);
        if (!character)
            return false;
        at += character->length;
    }
    return true;
}

std::size_t Utf8CharacterLength(std::string_view text, std::size_t at)
{
    const auto character = decodeUtf8(text, at);
    return character ? character->length : 0;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // The value is encoded as given, with no check for surrogates or the upper limit. U+00E9
    // becomes C3 A9 and U+20AC becomes E2 82 AC.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
