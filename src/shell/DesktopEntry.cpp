/*
 * Builds the text of a desktop entry around a program path and a list of MIME types. The path
 * passes through two layers of escaping for Exec, argument quoting and then string escapes, but
 * only through the second for TryExec, which holds a plain path. Text that is not UTF-8 ends in an
 * Exception before any entry is returned.
 */
#include "shell/DesktopEntry.h"

#include "rtl/Exception.h"

#include <QString>

#include <string_view>

namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Characters that need a backslash inside the quotes.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

void requireUtf8(const std::string& text)
{
    // Decoding puts replacement characters in place of malformed bytes, so such text does not
    // survive the round trip.
    if (QString::fromStdString(text).toStdString() != text)
        throw Exception("The path " + text +
                        " is not valid UTF-8 and cannot be written into a desktop entry");
}

// The escapes of a desktop entry's string values, applied to the whole value.
std::string escapedValue(std::string_view text)
{
    std::string escaped;
    // Going byte by byte cannot split a character: the bytes of multi-byte UTF-8 are all above the
    // ASCII range.
    for (const char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::string DesktopEntry::ExecArgument(const std::string& argument)
{
    requireUtf8(argument);
    // Without quotes an empty argument would vanish from the command line.
    const bool quoted = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
    std::string exec = quoted ? "\"" : "";
    for (const char c : argument) {
        if (c == '%')
            exec += '%'; // a literal "%" is written "%%"
        else if (quoted && kEscapedInQuotes.find(c) != std::string_view::npos)
            exec += '\\';
        exec += c;
    }
    if (quoted)
        exec += '"';
    // The quoting must come first, as a reader undoes the string escapes before it: /a$b becomes
    // "/a\$b" and then "/a\\$b".
    return escapedValue(exec);
}

std::string DesktopEntry::Text(const std::filesystem::path& program,
                               const std::vector<std::string>& mimeTypes)
{
    std::string types;
    for (const std::string& type : mimeTypes)
        types += type + ";";
    requireUtf8(program.string());
    // The field code %F is added after ExecArgument, which would have doubled its "%".
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tarnview\n"
           "GenericName=Media Player\n"
           "Comment=Play a video or sound file\n"
           "Exec=" +
           ExecArgument(program.string()) +
           " %F\n"
           "TryExec=" +
           escapedValue(program.string()) +
           "\n"
           "Icon=tarnview\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Player;Video;Audio;\n"
           "MimeType=" +
           types + "\n";
}
