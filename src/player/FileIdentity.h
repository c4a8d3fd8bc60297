#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What tells one file from another between runs without reading it (a film
// may be 20 GB): where it is, how large it is and when it was last written.
// A file replaced under the same name differs in size or time.
struct FileIdentity {
    std::string path; // absolute, as the file was reached
    std::uint64_t size = 0;
    std::int64_t modified = 0; // nanoseconds since 1970

    // The identity of an existing regular file; nothing for anything else.
    static std::optional<FileIdentity> Of(const std::string& path);

    bool operator==(const FileIdentity&) const = default;
};
