#pragma once

#include "registry/HiveValue.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Names of keys from some base key downwards, one level per element.
using KeyPath = std::vector<std::string>;

// Deeper paths are refused, so that walking a tree read from a file can never
// exhaust the stack.
constexpr std::size_t kMaxKeyDepth = 512;

// One registry key: named values and subkeys, both in the order they were added.
// Key and value names compare without regard to case and keep the case they
// were created with.
class HiveKey {
public:
    struct NamedValue {
        std::string name;
        std::string foldedName;
        HiveValue value;
    };

    explicit HiveKey(std::string name = {});

    const std::string& name() const { return m_name; }
    const std::vector<HiveKey>& subkeys() const { return m_subkeys; }
    const std::vector<NamedValue>& values() const { return m_values; }

    // The key at path below this one; nullptr when a level is missing. The
    // empty path is this key.
    HiveKey* findKey(const KeyPath& path);
    const HiveKey* findKey(const KeyPath& path) const;

    // The key at path, creating the missing levels with the names given.
    HiveKey& createKey(const KeyPath& path);

    // Removes the subkey and everything below it; false when there is none.
    bool removeSubkey(std::string_view name);

    const HiveValue* findValue(std::string_view name) const;

    // Sets or replaces the value; a replaced value keeps the case of its name.
    void setValue(const std::string& name, HiveValue value);
    // Removes the value; false when there is none.
    bool removeValue(std::string_view name);

    bool operator==(const HiveKey& other) const;

private:
    HiveKey* findSubkey(std::string_view foldedName);

    std::string m_name;
    std::string m_foldedName;
    std::vector<HiveKey> m_subkeys;
    std::vector<NamedValue> m_values;
};
