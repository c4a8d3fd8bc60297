#pragma once

#include <string>
#include <vector>

// The user's MIME defaults, the text of mimeapps.list (freedesktop.org MIME
// Applications Associations). Only the lines of the [Default Applications]
// section that name the MIME types being changed are touched; every other
// line, comments and unknown sections included, stays byte for byte.
class MimeApps {
public:
    explicit MimeApps(const std::string& text);

    // Makes desktopId the first choice for mimeType; other applications
    // listed for it stay behind it.
    void setDefault(const std::string& mimeType, const std::string& desktopId);
    // Takes desktopId out of mimeType's defaults; the line goes when nothing
    // is left, so that the system's defaults apply again.
    void removeDefault(const std::string& mimeType, const std::string& desktopId);

    std::string text() const;

private:
    // A line "key=value" of [Default Applications] that names mimeType.
    struct Entry {
        std::size_t line;
        std::string key;
        std::vector<std::string> desktopIds;
        bool carriageReturn;
    };

    std::vector<Entry> entriesFor(const std::string& mimeType) const;
    void rewrite(const Entry& entry, const std::vector<std::string>& desktopIds);
    void insertEntry(const std::string& mimeType, const std::string& desktopId);

    std::vector<std::string> m_lines; // without their "\n"
    bool m_endsWithNewline = true;
};
