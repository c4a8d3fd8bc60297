#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

// A failed file operation as a value: the system's reason, for callers that
// decide by it, and a text for the user that names the file and the reason.
struct FileError {
    std::error_code reason;
    std::string text;

    // "Cannot <action> <path> (<reason>)", the reason being an errno value.
    static FileError of(const std::string& action, const std::filesystem::path& path, int error)
    {
        const std::error_code code(error, std::system_category());
        return {code, "Cannot " + action + " " + path.string() + " (" + code.message() + ")"};
    }
};

// The value, or why there is none.
template <typename T> using FileResult = std::variant<T, FileError>;

// Empty on success; the error otherwise.
using FileFailure = std::optional<FileError>;
