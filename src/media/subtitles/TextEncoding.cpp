#include "media/subtitles/TextEncoding.h"

#include "rtl/Text.h"

#include <uchardet.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <optional>
#include <utility>

namespace tarnview::media {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr const char* kUtf8 = "UTF-8";
constexpr const char* kUtf16LittleEndian = "UTF-16LE";
constexpr const char* kUtf16BigEndian = "UTF-16BE";
// What most subtitle files not in Unicode were written in, and what a file no
// detector can place is most likely to be.
constexpr const char* kFallback = "WINDOWS-1252";

struct ByteOrderMark {
    std::string_view bytes;
    const char* charset;
};

constexpr std::array<ByteOrderMark, 3> kByteOrderMarks = {{
    {"\xEF\xBB\xBF", kUtf8},
    {"\xFF\xFE", kUtf16LittleEndian},
    {"\xFE\xFF", kUtf16BigEndian},
}};

const ByteOrderMark* byteOrderMarkOf(std::string_view bytes)
{
    for (const ByteOrderMark& mark : kByteOrderMarks)
        if (bytes.starts_with(mark.bytes))
            return &mark;
    return nullptr;
}

// Text files hold no zero bytes, except UTF-16 ones: there every ASCII
// character (digits and arrows of the times, spaces, line ends) has one on the
// same side of its pair, the high byte. Letters of other scripts put a zero on
// the other side only now and then (U+4E00, U+3000), so one side dominates.
const char* utf16WithoutMark(std::string_view bytes)
{
    std::size_t zerosFirst = 0;
    std::size_t zerosSecond = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        zerosFirst += bytes[i] == '\0';
        zerosSecond += bytes[i + 1] == '\0';
    }
    const std::size_t units = bytes.size() / 2;
    const auto dominates = [units](std::size_t side, std::size_t other) {
        return side * 8 >= units && other * 4 <= side;
    };
    if (units > 0 && dominates(zerosSecond, zerosFirst))
        return kUtf16LittleEndian;
    if (units > 0 && dominates(zerosFirst, zerosSecond))
        return kUtf16BigEndian;
    return nullptr;
}

struct IconvClose {
    void operator()(iconv_t descriptor) const { iconv_close(descriptor); }
};
using IconvPtr = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvClose>;

struct Decoded {
    std::string text;
    std::size_t replaced = 0; // sequences the charset does not allow, each now U+FFFD
};

// A sequence the charset does not allow is stepped over by one code unit, so
// that the conversion picks up again at the next character.
std::size_t codeUnitSize(std::string_view charset)
{
    if (charset.starts_with("UTF-16"))
        return 2;
    if (charset.starts_with("UTF-32"))
        return 4;
    return 1;
}

// Well-formed UTF-8 as it is, and U+FFFD for each byte that starts no
// well-formed character (iconv's UTF-8 lets sequences past U+10FFFF through).
Decoded repairedUtf8(std::string_view bytes)
{
    Decoded repaired;
    repaired.text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        if (const std::size_t length = Utf8CharacterLength(bytes, at)) {
            repaired.text.append(bytes.substr(at, length));
            at += length;
        } else {
            AppendUtf8(repaired.text, kReplacement);
            ++repaired.replaced;
            ++at;
        }
    }
    return repaired;
}

// The bytes in the charset as UTF-8, without giving up on a bad sequence: it
// becomes U+FFFD and the conversion goes on; a character cut short by the end
// of the bytes becomes one U+FFFD. Nothing when iconv does not know the charset.
std::optional<Decoded> decode(std::string_view bytes, const std::string& charset)
{
    if (charset == kUtf8)
        return repairedUtf8(bytes);
    const iconv_t opened = iconv_open(kUtf8, charset.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    const IconvPtr converter(opened);
    const std::size_t step = codeUnitSize(charset);
    Decoded decoded;
    decoded.text.reserve(bytes.size() * 2);
    // iconv's interface takes the input as modifiable; it only reads it.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::array<char, 4096> chunk;
    for (;;) {
        char* out = chunk.data();
        std::size_t outLeft = chunk.size();
        const std::size_t result = iconv(converter.get(), &in, &inLeft, &out, &outLeft);
        const int error = errno;
        decoded.text.append(chunk.data(), static_cast<std::size_t>(out - chunk.data()));
        if (result != static_cast<std::size_t>(-1))
            return decoded;
        if (error == E2BIG)
            continue;
        AppendUtf8(decoded.text, kReplacement);
        ++decoded.replaced;
        if (error != EILSEQ)
            return decoded;
        const std::size_t skipped = std::min(step, inLeft);
        in += skipped;
        inLeft -= skipped;
    }
}

// A UTF-8 file with a stray byte or a character cut in two is still UTF-8.
// Text in a legacy charset forms a well-formed multi-byte UTF-8 sequence only
// by chance, so there the malformed sequences far outnumber the well-formed.
bool mostlyUtf8(std::string_view bytes)
{
    constexpr std::size_t kWellFormedPerMalformed = 4;
    const Decoded repaired = repairedUtf8(bytes);
    const auto isLeadByte = [](char c) { return static_cast<unsigned char>(c) >= 0xC0; };
    const auto leads = static_cast<std::size_t>(std::ranges::count_if(repaired.text, isLeadByte));
    const std::size_t wellFormed = leads - repaired.replaced;
    return wellFormed >= kWellFormedPerMalformed * repaired.replaced;
}

struct UchardetDelete {
    void operator()(uchardet_t detector) const { uchardet_delete(detector); }
};
using UchardetPtr = std::unique_ptr<std::remove_pointer_t<uchardet_t>, UchardetDelete>;

// uchardet's answer; empty when it cannot tell.
std::string detectByStatistics(std::string_view bytes)
{
    const UchardetPtr detector(uchardet_new());
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0)
        return {};
    uchardet_data_end(detector.get());
    const char* charset = uchardet_get_charset(detector.get());
    return charset ? charset : "";
}

// Windows code pages fill the C1 controls of their ISO sibling with letters
// and punctuation (curly quotes, the euro) and agree on the rest, so text a
// detector places in the ISO charset reads the same or better in the Windows
// one. The Shift_JIS of the JIS standard reads 0x5C and 0x7E as a yen sign
// and an overline, which would break every override tag ({\an8}) of a styled
// file; Windows' code page 932 keeps them ASCII and adds the circled numbers.
std::string widened(std::string_view charset)
{
    static constexpr std::pair<std::string_view, std::string_view> kWider[] = {
        {"ISO-8859-1", "WINDOWS-1252"}, {"ISO-8859-9", "WINDOWS-1254"}, {"SHIFT_JIS", "CP932"}};
    for (const auto& [narrow, wide] : kWider) {
        if (charset == narrow)
            return std::string(wide);
    }
    return std::string(charset);
}

// uchardet does not tell ISO-8859-15 from Windows-1252: the letters they share
// outweigh the few where they differ. Where ISO-8859-15 has the French
// ligatures, Windows-1252 has the fractions, which no word runs into; and a
// file that uses none of Windows-1252's own range gives no reason to prefer it.
bool looksIso8859_15(std::string_view bytes)
{
    bool ligatureInWord = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80 && byte < 0xA0)
            return false;
        const bool ligature = byte == 0xBC || byte == 0xBD; // Œ and œ, ¼ and ½
        if (ligature && i + 1 < bytes.size() && bytes[i + 1] >= 'a' && bytes[i + 1] <= 'z')
            ligatureInWord = true;
    }
    return ligatureInWord;
}

// One byte outside ASCII is nothing to weigh, and uchardet then tends to a
// Central European code page; the likeliest writer of such a file is Windows-1252.
bool tooFewForStatistics(std::string_view bytes)
{
    const auto isHigh = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    return std::ranges::count_if(bytes, isHigh) < 2;
}

std::string detectLegacyCharset(std::string_view bytes)
{
    if (tooFewForStatistics(bytes))
        return kFallback;
    const std::string detected = detectByStatistics(bytes);
    if (detected.empty())
        return kFallback;
    const std::string charset = widened(detected);
    if (charset == "WINDOWS-1252" && looksIso8859_15(bytes))
        return "ISO-8859-15";
    return charset;
}

} // namespace

std::string guessCharset(std::string_view bytes)
{
    if (const ByteOrderMark* mark = byteOrderMarkOf(bytes))
        return mark->charset;
    if (const char* utf16 = utf16WithoutMark(bytes))
        return utf16;
    if (IsUtf8(bytes) || mostlyUtf8(bytes))
        return kUtf8;
    return detectLegacyCharset(bytes);
}

std::string toUtf8(std::string_view bytes)
{
    const std::string charset = guessCharset(bytes);
    const ByteOrderMark* mark = byteOrderMarkOf(bytes);
    const std::string_view text = mark ? bytes.substr(mark->bytes.size()) : bytes;
    if (charset == kUtf8 && IsUtf8(text))
        return std::string(text);
    if (std::optional<Decoded> decoded = decode(text, charset))
        return std::move(decoded->text);
    if (std::optional<Decoded> decoded = decode(text, kFallback))
        return std::move(decoded->text);
    // iconv without its conversion modules (a trimmed install) knows only
    // Unicode; reading each byte as Latin-1 still keeps every letter there.
    std::string latin1;
    for (const char c : text)
        AppendUtf8(latin1, static_cast<unsigned char>(c));
    return latin1;
}

} // namespace tarnview::media
