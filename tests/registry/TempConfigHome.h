#pragma once

#include "support/PrivateHome.h"

#include <filesystem>
#include <string>
#include <vector>

// A private configuration folder for one test, with the hive files in it, in
// a private home (every XDG folder fresh) that goes when the object goes.
class TempConfigHome {
public:
    TempConfigHome();
    ~TempConfigHome();
    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;

    // XDG_CONFIG_HOME.
    std::filesystem::path root() const { return m_home.configHome(); }
    std::filesystem::path dataHome() const { return m_home.dataHome(); }
    std::filesystem::path hiveFolder() const { return root() / "tarnview"; }
    std::filesystem::path hivePath(const std::string& fileName) const
    {
        return hiveFolder() / fileName;
    }

    void writeHive(const std::string& fileName, const std::string& text) const;
    std::string readHive(const std::string& fileName) const;

    // Names of the files in the hive folder, sorted.
    std::vector<std::string> hiveFolderEntries() const;

private:
    PrivateHome m_home{"tarnview-registry"};
};
