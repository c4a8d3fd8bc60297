/*
 * Gives a registry test its own configuration home and moves hive text in and out of it byte for
 * byte. The hive folder itself appears only with the first writeHive, so a test can also start
 * without one.
 */
#include "TempConfigHome.h"

#include <algorithm>
#include <fstream>
#include <iterator>

TempConfigHome::TempConfigHome()
{
    std::filesystem::create_directories(root());
}

// A test may have taken the hive folder's rights away; the home can go only
// once they are back.
TempConfigHome::~TempConfigHome()
{
    // The folder may never have been made, and a destructor must not throw, so a failure is
    // dropped.
    std::error_code ignored;
    std::filesystem::permissions(hiveFolder(), std::filesystem::perms::owner_all, ignored);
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
    // With an error code, a missing folder yields no entries instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(hiveFolder(), error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
