#include "media/subtitles/TextEncoding.h"

#include "rtl/Text.h"

#include <array>
#include <cstdint>

namespace tarnview::media {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool startsWith(std::string_view bytes, std::initializer_list<unsigned char> mark)
{
    if (bytes.size() < mark.size())
        return false;
    std::size_t i = 0;
    for (unsigned char byte : mark)
        if (static_cast<unsigned char>(bytes[i++]) != byte)
            return false;
    return true;
}

std::string fromUtf16(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    auto unitAt = [&](std::size_t i) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? kReplacement : unit);
    }
    return out;
}


// 0x80 to 0x9F of Windows-1252; the rest of its upper half is Latin-1.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// 0x80 to 0xBF of Windows-1251; 0xC0 to 0xFF are U+0410 to U+044F in order.
constexpr std::array<char16_t, 64> kWindows1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

char32_t fromWindows1252(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kWindows1252High[byte - 0x80];
    return byte;
}

char32_t fromWindows1251(unsigned char byte)
{
    if (byte >= 0xC0)
        return 0x0410 + (byte - 0xC0);
    if (byte >= 0x80)
        return kWindows1251High[byte - 0x80];
    return byte;
}

// Cyrillic text in Windows-1251 has its letters at 0xC0 and above; Western
// text has a few accented letters there among many ASCII ones.
bool looksCyrillic(std::string_view bytes)
{
    std::size_t ascii = 0;
    std::size_t upper = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'))
            ++ascii;
        else if (byte >= 0xC0)
            ++upper;
    }
    return upper > ascii;
}

} // namespace

std::string toUtf8(std::string_view bytes)
{
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return std::string(bytes.substr(3));
    if (startsWith(bytes, {0xFF, 0xFE}))
        return fromUtf16(bytes.substr(2), false);
    if (startsWith(bytes, {0xFE, 0xFF}))
        return fromUtf16(bytes.substr(2), true);
    if (IsUtf8(bytes))
        return std::string(bytes);
    const auto decode = looksCyrillic(bytes) ? fromWindows1251 : fromWindows1252;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes)
        AppendUtf8(out, decode(static_cast<unsigned char>(c)));
    return out;
}

} // namespace tarnview::media
