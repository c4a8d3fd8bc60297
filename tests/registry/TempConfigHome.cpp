#include "TempConfigHome.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempConfigHome::TempConfigHome()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnview-registry-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_root = pattern;
    ::setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
}

TempConfigHome::~TempConfigHome()
{
    std::error_code ignored;
    std::filesystem::permissions(hiveFolder(), std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_root, ignored);
}

void TempConfigHome::writeHive(const std::string& fileName, const std::string& text) const
{
    std::filesystem::create_directories(hiveFolder());
    std::ofstream(hivePath(fileName), std::ios::binary) << text;
}

std::string TempConfigHome::readHive(const std::string& fileName) const
{
    std::ifstream file(hivePath(fileName), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> TempConfigHome::hiveFolderEntries() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(hiveFolder(), error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
