#include "registry/HiveKey.h"

#include "rtl/Text.h"

#include <algorithm>

// Folds m_name, not name, which has been moved from by then; this relies on m_name being declared
// before m_foldedName.
HiveKey::HiveKey(std::string name) : m_name(std::move(name)), m_foldedName(AnsiLowerCase(m_name)) {}

// The caller must pass a name that is already folded, since it is compared as it stands.
HiveKey* HiveKey::findSubkey(std::string_view foldedName)
{
    const auto found = std::find_if(m_subkeys.begin(), m_subkeys.end(), [&](const HiveKey& key) {
        return key.m_foldedName == foldedName;
    });
    return found == m_subkeys.end() ? nullptr : &*found;
}

HiveKey* HiveKey::findKey(const KeyPath& path)
{
    HiveKey* key = this;
    for (const auto& name : path) {
        key = key->findSubkey(AnsiLowerCase(name));
        if (!key)
            return nullptr;
    }
    return key;
}

const HiveKey* HiveKey::findKey(const KeyPath& path) const
{
    return const_cast<HiveKey*>(this)->findKey(path);
}

// The reference points into the parent's vector of subkeys, so adding or removing a sibling later
// can leave it dangling.
HiveKey& HiveKey::createKey(const KeyPath& path)
{
    HiveKey* key = this;
    for (const auto& name : path) {
        HiveKey* subkey = key->findSubkey(AnsiLowerCase(name));
        if (!subkey)
            subkey = &key->m_subkeys.emplace_back(name);
        key = subkey;
    }
    return *key;
}

bool HiveKey::removeSubkey(std::string_view name)
{
    const std::string folded = AnsiLowerCase(std::string(name));
    return std::erase_if(m_subkeys,
                         [&](const HiveKey& key) { return key.m_foldedName == folded; }) > 0;
}

const HiveValue* HiveKey::findValue(std::string_view name) const
{
    const std::string folded = AnsiLowerCase(std::string(name));
    for (const auto& named : m_values) {
        if (named.foldedName == folded)
            return &named.value;
    }
    return nullptr;
}

void HiveKey::setValue(const std::string& name, HiveValue value)
{
    std::string folded = AnsiLowerCase(name);
    for (auto& named : m_values) {
        if (named.foldedName == folded) {
            named.value = std::move(value);
            return;
        }
    }
    m_values.push_back({name, std::move(folded), std::move(value)});
}

bool HiveKey::removeValue(std::string_view name)
{
    const std::string folded = AnsiLowerCase(std::string(name));
    return std::erase_if(m_values,
                         [&](const NamedValue& named) { return named.foldedName == folded; }) > 0;
}

// Stricter than lookup: the case of names and the order of subkeys and values count. Folded names
// are left out because they derive from the names.
bool HiveKey::operator==(const HiveKey& other) const
{
    const auto sameValue = [](const NamedValue& a, const NamedValue& b) {
        return a.name == b.name && a.value == b.value;
    };
    return m_name == other.m_name && m_subkeys == other.m_subkeys &&
           std::equal(m_values.begin(), m_values.end(), other.m_values.begin(),
                      other.m_values.end(), sameValue);
}
