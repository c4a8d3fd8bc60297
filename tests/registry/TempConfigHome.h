#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A private configuration folder for one test: XDG_CONFIG_HOME points to a fresh
// temporary folder while the object lives, and the folder is removed after.
class TempConfigHome {
public:
    TempConfigHome();
    ~TempConfigHome();
    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path hiveFolder() const { return m_root / "tarnview"; }
    std::filesystem::path hivePath(const std::string& fileName) const
    {
        return hiveFolder() / fileName;
    }

    void writeHive(const std::string& fileName, const std::string& text) const;
    std::string readHive(const std::string& fileName) const;

    // Names of the files in the hive folder, sorted.
    std::vector<std::string> hiveFolderEntries() const;

private:
    std::filesystem::path m_root;
};
