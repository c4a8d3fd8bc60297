/*
 * Makes a uniquely named temporary folder and points the home variables into it, saving each
 * earlier value first so that the destructor can restore them.
 */
#include "support/PrivateHome.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

PrivateHome::PrivateHome(const std::string& name)
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder for " + name);
    m_root = pattern;
    // Others may pass through, so that a test which drops to another user
    // (permissions do not bind root) still reaches the folders it was given.
    std::filesystem::permissions(m_root, std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    point("HOME", m_root);
    point("XDG_CONFIG_HOME", configHome());
    point("XDG_DATA_HOME", dataHome());
    point("XDG_CACHE_HOME", m_root / "cache");
    point("XDG_STATE_HOME", m_root / "state");
}

PrivateHome::~PrivateHome()
{
    // Newest first, so a variable saved twice would end with its oldest value.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second)
            ::setenv(it->first, it->second->c_str(), 1);
        else
            ::unsetenv(it->first);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

void PrivateHome::point(const char* variable, const std::filesystem::path& folder)
{
    const char* earlier = std::getenv(variable);
    // The value is copied before setenv, which may invalidate the pointer from getenv.
    m_saved.emplace_back(variable, earlier ? std::optional<std::string>(earlier) : std::nullopt);
    ::setenv(variable, folder.c_str(), 1);
}
