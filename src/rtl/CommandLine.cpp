/*
 * Keeps one process-wide list of arguments, which SetCommandLine() replaces whole and ParamCount()
 * and ParamStr() read without a lock.
 */
#include "rtl/CommandLine.h"

namespace {

std::vector<std::string>& arguments()
{
    // Built on first use, so it exists even for a call made during static initialization.
    static std::vector<std::string> theArguments;
    return theArguments;
}

} // namespace

void SetCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string> list;
    for (int i = 0; i < argc; ++i)
        list.emplace_back(argv[i]);
    SetCommandLine(std::move(list));
}

void SetCommandLine(std::vector<std::string> list)
{
    arguments() = std::move(list);
}

int ParamCount()
{
    const auto count = static_cast<int>(arguments().size());
    // An empty list gives 0 instead of -1; a list of three gives 2.
    return count > 0 ? count - 1 : 0;
}

std::string ParamStr(int i)
{
    if (i < 0 || i >= static_cast<int>(arguments().size()))
        return {};
    return arguments()[static_cast<std::size_t>(i)];
}
