/*
 * Gives each test a folder of its own on disk, with small helpers to write, read and check files
 * in it.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

// A fresh temporary folder for one test, removed with everything in it after.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes the chosen name over the X characters, so it needs a writable string,
        // which then holds the path.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarnview-rtl-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    // The stream is a temporary, so the file is closed before the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Permission bits as the system reports them, the link followed.
inline unsigned modeOf(const std::filesystem::path& path)
{
    // Starts at zero, so a path that cannot be read gives mode 0.
    struct stat status {};
    ::stat(path.c_str(), &status);
    // Drops the file type bits: 0100640 becomes 0640.
    return status.st_mode & 07777;
}
