/*
 * Edits mimeapps.list as a list of lines. The constructor splits the text into m_lines,
 * setDefault() and removeDefault() find the lines to change with entriesFor() and hand them to
 * rewrite(), and text() joins the lines again. An Entry holds an index into m_lines, which
 * inserting or erasing a line can make stale, so each edit looks its entries up afresh.
 */
#include "shell/MimeApps.h"

#include <algorithm>
#include <iterator>
#include <ranges>
#include <string_view>

namespace {

constexpr std::string_view kDefaultSection = "[Default Applications]";

// Counting "\r" as blank lets lines that end in "\r\n" compare like the others.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool isSectionHeader(std::string_view line)
{
    const std::string_view text = trimmed(line);
    return text.starts_with('[') && text.ends_with(']');
}

// MIME type names compare without regard to case.
bool sameMimeType(std::string_view a, std::string_view b)
{
    // Lowers ASCII letters only, so the result does not depend on the locale.
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::vector<std::string> splitList(std::string_view value)
{
    std::vector<std::string> items;
    // Empty items are dropped: "a.desktop;;b.desktop;" gives two ids. Without a closing ";" the
    // rest of the value is the last item.
    while (!value.empty()) {
        const auto end = value.find(';');
        const std::string_view item = trimmed(value.substr(0, end));
        if (!item.empty())
            items.emplace_back(item);
        if (end == std::string_view::npos)
            break;
        value.remove_prefix(end + 1);
    }
    return items;
}

} // namespace

// "a\nb" gives two lines and clears m_endsWithNewline; "a\n" gives one line and leaves it set.
// With this flag text() can return unedited input unchanged.
MimeApps::MimeApps(const std::string& text)
{
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        m_lines.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) {
            m_endsWithNewline = false;
            break;
        }
        rest.remove_prefix(end + 1);
    }
}

// Collects every matching line in file order, from repeated sections and repeated keys too. Lines
// before the first section header never match.
std::vector<MimeApps::Entry> MimeApps::entriesFor(const std::string& mimeType) const
{
    std::vector<Entry> entries;
    bool inDefaults = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const std::string_view line = m_lines[i];
        if (isSectionHeader(line)) {
            inDefaults = trimmed(line) == kDefaultSection;
            continue;
        }
        const auto equals = line.find('=');
        if (!inDefaults || equals == std::string_view::npos || trimmed(line).starts_with('#'))
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        // The key keeps the file's spelling for rewrite(). splitList() trims a final "\r" away, so
        // it is recorded separately.
        if (sameMimeType(key, mimeType))
            entries.push_back(
                {i, std::string(key), splitList(line.substr(equals + 1)), line.ends_with('\r')});
    }
    return entries;
}

void MimeApps::rewrite(const Entry& entry, const std::vector<std::string>& desktopIds)
{
    if (desktopIds == entry.desktopIds)
        return; // already so: the line keeps its bytes
    if (desktopIds.empty()) {
        // Moves all later lines up by one, so a caller with several entries must work from the
        // last to the first.
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(entry.line));
        return;
    }
    std::string line = entry.key + "=";
    for (const std::string& id : desktopIds)
        line += id + ";";
    if (entry.carriageReturn)
        line += '\r';
    m_lines[entry.line] = line;
}

void MimeApps::setDefault(const std::string& mimeType, const std::string& desktopId)
{
    const std::vector<Entry> entries = entriesFor(mimeType);
    if (entries.empty()) {
        insertEntry(mimeType, desktopId);
        return;
    }
    // Every matching line gets desktopId in front, with its other occurrences dropped:
    // "a.desktop;b.desktop" with b.desktop becomes "b.desktop;a.desktop;". The list is never
    // empty, so rewrite() erases nothing and going forwards keeps the indexes valid.
    for (const Entry& entry : entries) {
        std::vector<std::string> ids{desktopId};
        std::ranges::copy_if(entry.desktopIds, std::back_inserter(ids),
                             [&](const std::string& id) { return id != desktopId; });
        rewrite(entry, ids);
    }
}

void MimeApps::removeDefault(const std::string& mimeType, const std::string& desktopId)
{
    // Last first: removing a line leaves the earlier entries where they are.
    const std::vector<Entry> entries = entriesFor(mimeType);
    for (const Entry& entry : entries | std::views::reverse) {
        std::vector<std::string> ids;
        std::ranges::copy_if(entry.desktopIds, std::back_inserter(ids),
                             [&](const std::string& id) { return id != desktopId; });
        rewrite(entry, ids);
    }
}

// The new line goes after the last entry of the first [Default Applications]
// section, or into a section of its own at the end of the file.
void MimeApps::insertEntry(const std::string& mimeType, const std::string& desktopId)
{
    const std::string line = mimeType + "=" + desktopId + ";";
    const auto header = std::ranges::find_if(
        m_lines, [](const std::string& l) { return trimmed(l) == kDefaultSection; });
    if (header == m_lines.end()) {
        // A blank line sets the new section apart, unless the file is empty or already ends with
        // one.
        if (!m_lines.empty() && !trimmed(m_lines.back()).empty())
            m_lines.emplace_back();
        m_lines.emplace_back(kDefaultSection);
        m_lines.push_back(line);
        m_endsWithNewline = true;
        return;
    }
    // Blank lines do not move the place, so those at the section's end stay below the new line.
    // With the header at 0, an entry at 1, a blank at 2 and the next header at 3, the line goes in
    // at 2.
    std::size_t at = static_cast<std::size_t>(header - m_lines.begin()) + 1;
    for (std::size_t i = at; i < m_lines.size() && !isSectionHeader(m_lines[i]); ++i) {
        if (!trimmed(m_lines[i]).empty())
            at = i + 1;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), line);
    // The new line became the last one, so it gets a newline even if the old last line had none.
    if (at == m_lines.size() - 1)
        m_endsWithNewline = true;
}

std::string MimeApps::text() const
{
    std::string text;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        text += m_lines[i];
        if (i + 1 < m_lines.size() || m_endsWithNewline)
            text += '\n';
    }
    return text;
}
