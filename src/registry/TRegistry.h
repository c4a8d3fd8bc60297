#pragma once

#include "registry/HiveKey.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class HiveFile;

// The registry roots Tarnview uses, each kept in a hive file of its own.
enum class HKEY { ClassesRoot, CurrentUser };
inline constexpr HKEY HKEY_CLASSES_ROOT = HKEY::ClassesRoot;
inline constexpr HKEY HKEY_CURRENT_USER = HKEY::CurrentUser;

// The registry object. It works below one root and has at most one key open.
// Every call reads the hive afresh, so it sees what other processes committed;
// every change is applied to the hive as it is on disk at that moment, under a
// lock, and written atomically (see HiveFile). Key and value names compare
// without regard to case and keep the case they were created with.
//
// A key name may hold several levels separated by "\"; a leading "\" starts at
// the root even when a key is open. An empty level ("a\\b", a trailing "\") is
// refused.
class TRegistry {
public:
    // Root HKEY_CURRENT_USER, no key open.
    TRegistry() = default;
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return m_root; }
    // Selects the root and closes the open key.
    void SetRootKey(HKEY root);

    // Opens the key name below the open key, or below the root when none is
    // open; the empty name opens that base key itself. With canCreate, missing
    // levels are created. On success the key becomes the open key; on failure
    // (missing key, a hive that cannot be read, or written when a key is to be
    // created, the open key deleted by another process meanwhile) the open key
    // stays as it was.
    bool OpenKey(const std::string& name, bool canCreate);

    // The text of a plain or expandable string value of the open key ("" names
    // the default value); "" when there is no such value or no key is open.
    // Raises RegistryError "Invalid data type for '<name>'" for other types.
    std::string ReadString(const std::string& name) const;

    // Sets a plain string value in the open key, replacing a value of that name
    // of any type. Raises RegistryError "Failed to set data for '<name>'" when no
    // key is open, the key no longer exists or the hive cannot be written; the
    // hive then stays as it was.
    void WriteString(const std::string& name, const std::string& value);

    // A 32-bit number value of the open key; nothing when there is no such
    // value, it holds another type, or no key is open.
    std::optional<std::uint32_t> ReadNumber(const std::string& name) const;
    // Sets a number value in the open key, as WriteString sets a string.
    void WriteNumber(const std::string& name, std::uint32_t value);

    // The names of the open key's subkeys, in the order they were created;
    // none when no key is open or the hive cannot be read.
    std::vector<std::string> GetKeyNames() const;

    // Deletes the named key below the open key (or the root) with everything
    // below it; false when there is no such key or the hive cannot be written.
    bool DeleteKey(const std::string& name);

    // Deletes the named value of the open key; false when there is no such
    // value, no key is open or the hive cannot be written.
    bool DeleteValue(const std::string& name);

    // Closes the open key; the root stays selected.
    void CloseKey();

private:
    // A key name split into the base it is taken from and the levels below it.
    struct NamedKey {
        KeyPath base;
        KeyPath below;
        KeyPath full() const;
    };

    std::optional<NamedKey> resolve(const std::string& name) const;
    std::optional<HiveValue> readValue(const std::string& name) const;
    void writeValue(const std::string& name, const HiveValue& value);
    HiveFile hive() const;

    HKEY m_root = HKEY_CURRENT_USER;
    std::optional<KeyPath> m_openKey;
};
