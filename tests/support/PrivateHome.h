#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A fresh temporary home for the code under test: HOME and every XDG base
// folder (config, data, cache, state) point inside it while the object lives,
// so nothing a test does, nor the libraries under it, reaches the user's own
// folders. The variables get their earlier values back and the folder goes
// when the object goes; homes may nest.
class PrivateHome {
public:
    // name begins the temporary folder's name, to tell which test left it.
    explicit PrivateHome(const std::string& name = "tarnview-test");
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path configHome() const { return m_root / "config"; }
    std::filesystem::path dataHome() const { return m_root / "data"; }

private:
    void point(const char* variable, const std::filesystem::path& folder);

    std::filesystem::path m_root;
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};
