#include "rtl/FileNames.h"

#include <filesystem>
#include <system_error>

std::string ExtractFileName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& path)
{
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

std::string ExtractFileDir(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // The separator is kept only where dropping it would leave no folder at all
    // (a file in the root) or would turn "//x" into a different path.
    if (slash == 0 || path[slash - 1] == '/')
        return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::string ExtractShortPathName(const std::string& path)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error))
        return {};
    return path;
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}
