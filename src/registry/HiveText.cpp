/*
 * Turns a tree of keys into line-based text and back. formatHive writes a header, then key lines,
 * each followed by the value lines of that key, and closes with an end line. parseHive cuts the
 * text at newlines, has LineReader split each line into words and hands these to HiveBuilder,
 * which checks them and grows the tree. The first error stops the parse: its reason comes back as
 * text and parseHive adds the line number. Because lines are cut before quotes are looked at, a
 * newline inside a name or text has to be written as an escape.
 */
#include "registry/HiveText.h"

#include <charconv>
#include <limits>
#include <optional>

namespace {

constexpr std::string_view kHeaderWord = "tarnview-hive";
constexpr std::string_view kVersion = "1";

struct TypeName {
    ValueType type;
    std::string_view word;
};

// Both wordOf and typeOf search this table, so a new ValueType needs an entry here; without one
// its values would be written with no type word and could not be read back.
constexpr TypeName kTypeNames[] = {
    {ValueType::String, "string"},
    {ValueType::ExpandString, "expand"},
    {ValueType::Number, "number"},
    {ValueType::Binary, "binary"},
};

constexpr char kHexDigits[] = "0123456789abcdef";

// ---- writing

void appendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        // Plain char may be signed: a byte such as 0xc3 would then be negative and pass the test
        // for control characters below. As unsigned it is copied unescaped.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // The remaining control bytes become two hex digits: 0x1b is written as \x1b, from
            // 0x1b >> 4 = 1 and 0x1b & 0xf = 11, the digit b.
            if (byte < 0x20 || byte == 0x7f) {
                out += "\\x";
                out += kHexDigits[byte >> 4];
                out += kHexDigits[byte & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::string hexOf(std::string_view bytes)
{
    std::string hex;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 0xf];
    }
    return hex;
}

std::string_view wordOf(ValueType type)
{
    for (const auto& name : kTypeNames) {
        if (name.type == type)
            return name.word;
    }
    return {};
}

// Writes a key before its subkeys, so that reading the lines back adds them in the same order.
// path holds the names from the root down to this key and is shared by the whole recursion, so
// each push_back must be undone once the call returns.
void appendKey(std::string& out, const HiveKey& key, KeyPath& path)
{
    // The root has the empty path and gets a bare key line only when it has values to carry. Any
    // other key gets its line even without values, or an empty key would be lost on reading.
    if (!path.empty() || !key.values().empty()) {
        out += "key";
        for (const auto& name : path) {
            out += ' ';
            appendQuoted(out, name);
        }
        out += '\n';
    }
    for (const auto& named : key.values()) {
        out += "value ";
        appendQuoted(out, named.name);
        out += ' ';
        out += wordOf(named.value.type);
        out += ' ';
        switch (named.value.type) {
        case ValueType::String:
        case ValueType::ExpandString:
            appendQuoted(out, named.value.bytes);
            break;
        case ValueType::Number:
            out += std::to_string(named.value.number);
            break;
        case ValueType::Binary:
            appendQuoted(out, hexOf(named.value.bytes));
            break;
        }
        out += '\n';
    }
    for (const auto& subkey : key.subkeys()) {
        path.push_back(subkey.name());
        appendKey(out, subkey, path);
        path.pop_back();
    }
}

// ---- reading

// One line split into words; a quoted word has its escapes resolved.
struct Word {
    std::string text;
    bool quoted = false;
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A carriage return counts as a blank, so lines ending in CR LF read like those ending in LF.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// words() and readQuoted() advance the same position m_at, which is never reset, so one reader
// serves for one pass over one line.
class LineReader {
public:
    explicit LineReader(std::string_view line) : m_line(line) {}

    // The words of the line, or the reason it cannot be split.
    std::variant<std::vector<Word>, std::string> words()
    {
        std::vector<Word> words;
        while (true) {
            while (m_at < m_line.size() && isSpace(m_line[m_at]))
                ++m_at;
            if (m_at == m_line.size())
                return words;
            if (m_line[m_at] == '"') {
                ++m_at;
                auto quoted = readQuoted();
                if (!quoted)
                    return m_error;
                words.push_back({std::move(*quoted), true});
            } else {
                const std::size_t start = m_at;
                while (m_at < m_line.size() && !isSpace(m_line[m_at])) {
                    if (m_line[m_at] == '"' || static_cast<unsigned char>(m_line[m_at]) < 0x20)
                        return std::string("unexpected character in a word");
                    ++m_at;
                }
                words.push_back({std::string(m_line.substr(start, m_at - start)), false});
            }
            // An unquoted word already ends at a blank or at the end of the line, so this catches
            // text glued to a closing quote, as in "a"b.
            if (m_at < m_line.size() && !isSpace(m_line[m_at]))
                return std::string("words must be separated by blanks");
        }
    }

private:
    // Starts just past the opening quote and, on success, leaves m_at just past the closing one.
    // On nullopt the reason is in m_error.
    std::optional<std::string> readQuoted()
    {
        std::string text;
        while (m_at < m_line.size()) {
            const char c = m_line[m_at++];
            if (c == '"')
                return text;
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character inside quotes");
            if (c != '\\') {
                text += c;
                continue;
            }
            // A backslash at the very end of the line escapes nothing; leaving the loop reports it
            // as a missing closing quote.
            if (m_at == m_line.size())
                break;
            const char escaped = m_line[m_at++];
            switch (escaped) {
            case '"':
            case '\\':
                text += escaped;
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case 'x': {
                // Each position is checked against the end of the line before it is read, and -1
                // stands for a missing digit as well as a wrong one. For \x1b this gives 1 * 16 +
                // 11 = 27.
                const int high = m_at < m_line.size() ? hexValue(m_line[m_at]) : -1;
                const int low = m_at + 1 < m_line.size() ? hexValue(m_line[m_at + 1]) : -1;
                if (high < 0 || low < 0)
                    return fail("\\x needs two hex digits");
                text += static_cast<char>(high * 16 + low);
                m_at += 2;
                break;
            }
            default:
                return fail("unknown escape \\" + std::string(1, escaped));
            }
        }
        return fail("missing closing quote");
    }

    // Returning nullopt_t lets readQuoted record the reason and leave in one statement.
    std::nullopt_t fail(std::string reason)
    {
        m_error = std::move(reason);
        return std::nullopt;
    }

    std::string_view m_line;
    std::size_t m_at = 0;
    std::string m_error;
};

// Empty text gives empty bytes, not an error, so empty binary data survives a round trip. Refusing
// odd lengths first keeps hex[at + 1] in range; "01ab" gives the bytes 0x01 and 0xab.
std::optional<std::string> bytesOfHex(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t at = 0; at < hex.size(); at += 2) {
        const int high = hexValue(hex[at]);
        const int low = hexValue(hex[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::optional<std::uint32_t> numberOf(std::string_view digits)
{
    std::uint32_t number = 0;
    const auto* end = digits.data() + digits.size();
    const auto result = std::from_chars(digits.data(), end, number);
    // The whole word has to be digits: 12a stops with ptr short of end, and 4294967296 sets ec
    // because it does not fit 32 bits.
    if (digits.empty() || digits.front() == '-' || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return number;
}

std::optional<ValueType> typeOf(std::string_view word)
{
    for (const auto& name : kTypeNames) {
        if (name.word == word)
            return name.type;
    }
    return std::nullopt;
}

// Builds the tree line by line; each step answers an error reason or "".
class HiveBuilder {
public:
    std::string addLine(const std::vector<Word>& words)
    {
        if (m_ended)
            return "text after the end line";
        if (!m_started)
            return header(words);
        // words has a first element because parseHive skips blank lines, using the same isSpace
        // test by which LineReader splits.
        const Word& keyword = words.front();
        if (keyword.quoted)
            return "a line must start with key, value or end";
        if (keyword.text == "key")
            return key(words);
        if (keyword.text == "value")
            return value(words);
        if (keyword.text == "end") {
            if (words.size() != 1)
                return "end takes nothing after it";
            m_ended = true;
            return {};
        }
        return "unknown line kind \"" + keyword.text + "\"";
    }

    bool started() const { return m_started; }
    bool ended() const { return m_ended; }
    HiveKey take() { return std::move(m_root); }

private:
    // addLine sends lines here until one is accepted, so only comments and blank lines may come
    // before the header.
    std::string header(const std::vector<Word>& words)
    {
        if (words.size() != 2 || words[0].quoted || words[0].text != kHeaderWord)
            return "not a Tarnview hive (no \"tarnview-hive\" line)";
        if (words[1].quoted || words[1].text != kVersion)
            return "unsupported hive version \"" + words[1].text + "\"";
        m_started = true;
        return {};
    }

    std::string key(const std::vector<Word>& words)
    {
        // The first word is the keyword, so 512 names pass and 513 are refused before any level is
        // created. A key line without names gives the empty path, which is the root.
        if (words.size() - 1 > kMaxKeyDepth)
            return "key path deeper than " + std::to_string(kMaxKeyDepth) + " levels";
        KeyPath path;
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (!words[i].quoted)
                return "key names must be quoted";
            if (words[i].text.empty())
                return "empty key name";
            if (words[i].text.find('\\') != std::string::npos)
                return "key name with a backslash";
            path.push_back(words[i].text);
        }
        m_key = path;
        // A repeated key line finds the existing key instead of adding another, so the values of
        // one key may be spread over several blocks.
        m_root.createKey(path);
        return {};
    }

    std::string value(const std::vector<Word>& words)
    {
        if (!m_key)
            return "value before any key line";
        if (words.size() != 4)
            return "value needs a name, a type and data";
        if (!words[1].quoted)
            return "value names must be quoted";
        // A quoted type is replaced by an empty word, which matches no entry in kTypeNames and so
        // is refused.
        const auto type = typeOf(words[2].quoted ? std::string_view() : words[2].text);
        if (!type)
            return "unknown value type \"" + words[2].text + "\"";
        HiveValue value{*type, {}, 0};
        const Word& data = words[3];
        if (*type == ValueType::Number) {
            const auto number = data.quoted ? std::nullopt : numberOf(data.text);
            if (!number)
                return "a number must be 0 to 4294967295";
            value.number = *number;
        } else if (*type == ValueType::Binary) {
            auto bytes = data.quoted ? bytesOfHex(data.text) : std::nullopt;
            if (!bytes)
                return "binary data must be quoted pairs of hex digits";
            value.bytes = std::move(*bytes);
        } else {
            if (!data.quoted)
                return "text must be quoted";
            value.bytes = data.text;
        }
        // The lookup cannot give null: key() creates the path whenever it sets m_key, and no line
        // removes a key.
        HiveKey& key = *m_root.findKey(*m_key);
        // setValue would silently replace the earlier value, so a repeat is caught first. Names
        // that differ only in case count as the same value.
        if (key.findValue(words[1].text))
            return "value \"" + words[1].text + "\" given twice";
        key.setValue(words[1].text, std::move(value));
        return {};
    }

    HiveKey m_root;
    // Unset until the first key line, which is different from holding an empty path: that one
    // selects the root.
    std::optional<KeyPath> m_key;
    bool m_started = false;
    bool m_ended = false;
};

// Only a # that is the first non-blank character makes a comment; after a word it is read as part
// of the line, so "end # done" is an error.
bool isCommentOrBlank(std::string_view line)
{
    std::size_t at = 0;
    while (at < line.size() && isSpace(line[at]))
        ++at;
    return at == line.size() || line[at] == '#';
}

} // namespace

std::string formatHive(const HiveKey& root)
{
    std::string out;
    out += kHeaderWord;
    out += ' ';
    out += kVersion;
    out += "\n# Tarnview settings. Edit only while no Tarnview is running.\n";
    KeyPath path;
    appendKey(out, root, path);
    // Marks the text as complete; parseHive refuses a text without this line.
    out += "end\n";
    return out;
}

std::variant<HiveKey, HiveSyntaxError> parseHive(std::string_view text)
{
    HiveBuilder builder;
    std::size_t lineNumber = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t newline = text.find('\n', at);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view line = text.substr(at, end - at);
        // Steps over the newline. When the last line has none, at ends up one past the size, which
        // the loop condition allows for: in "a\nb" it goes from 0 to 2 to 4.
        at = end + 1;
        // Counted before comments and blank lines are skipped, so that the number in an error
        // matches the line in the file.
        ++lineNumber;
        if (isCommentOrBlank(line))
            continue;
        auto words = LineReader(line).words();
        if (auto* reason = std::get_if<std::string>(&words))
            return HiveSyntaxError{lineNumber, std::move(*reason)};
        auto error = builder.addLine(std::get<std::vector<Word>>(words));
        if (!error.empty())
            return HiveSyntaxError{lineNumber, std::move(error)};
    }
    if (!builder.started())
        return HiveSyntaxError{1, "not a Tarnview hive (the file is empty)"};
    if (!builder.ended())
        return HiveSyntaxError{lineNumber + 1, "the end line is missing (the file is cut short)"};
    return builder.take();
}
