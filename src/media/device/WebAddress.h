#pragma once

// Media on a web server, named by its address instead of a file's path.
// Header only and free of Qt, like the rest of the device contract.

#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace tarnview::media {

// The schemes of the addresses Tarnview plays, through FFmpeg's protocols.
inline constexpr std::array<std::string_view, 2> kWebSchemes{"http", "https"};

// Whether |name| is a web address ("http://host/film.mkv", any case of the
// scheme) rather than a file's path. A file's path never holds "://" after
// a plain scheme name, since "/" cannot appear in one.
inline bool isWebAddress(std::string_view name)
{
    for (const std::string_view scheme : kWebSchemes) {
        if (name.size() <= scheme.size() + 3 || name.substr(scheme.size(), 3) != "://")
            continue;
        bool same = true;
        for (std::size_t i = 0; i < scheme.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) == scheme[i];
        if (same)
            return true;
    }
    return false;
}

// What a user knows the media at |address| by, as a file is known by its
// name: the last segment of the path with %-escapes decoded, without query
// or fragment; the host when the path has no segment.
// "http://h/films/Big%20Buck.mp4?t=3" -> "Big Buck.mp4".
inline std::string webAddressName(std::string_view address)
{
    const std::size_t authority = address.find("://");
    std::string_view rest =
        authority == std::string_view::npos ? address : address.substr(authority + 3);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t pathStart = rest.find('/');
    const std::string_view host = rest.substr(0, pathStart);
    std::string_view path =
        pathStart == std::string_view::npos ? std::string_view{} : rest.substr(pathStart);
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    const std::string_view segment = path.substr(path.find_last_of('/') + 1);
    if (segment.empty())
        return std::string(host);
    const auto hexValue = [](char digit) -> int {
        if (digit >= '0' && digit <= '9')
            return digit - '0';
        const int lower = std::tolower(static_cast<unsigned char>(digit));
        return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
    };
    std::string name;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] == '%' && i + 2 < segment.size() && hexValue(segment[i + 1]) >= 0 &&
            hexValue(segment[i + 2]) >= 0) {
            name += static_cast<char>(hexValue(segment[i + 1]) * 16 + hexValue(segment[i + 2]));
            i += 2;
        } else {
            name += segment[i];
        }
    }
    return name;
}

} // namespace tarnview::media
