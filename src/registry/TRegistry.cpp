#include "registry/TRegistry.h"

#include "registry/HiveFile.h"
#include "registry/RegistryError.h"

using Edit = HiveFile::Edit;

TRegistry::~TRegistry()
{
    CloseKey();
}

void TRegistry::SetRootKey(HKEY root)
{
    CloseKey();
    m_root = root;
}

bool TRegistry::OpenKey(const std::string& name, bool canCreate)
{
    const auto key = resolve(name);
    if (!key)
        return false;
    const HiveFile file = hive();
    // Most opens find an existing key, which needs neither the lock nor a write.
    // A hive that exists but cannot be read opens nothing, not even the root.
    const auto current = file.read();
    if (!current)
        return false;
    // The base is looked up apart from the levels below it, so that canCreate never brings back an
    // open key that has since been deleted.
    const HiveKey* base = current->findKey(key->base);
    if (!base)
        return false;
    if (!base->findKey(key->below)) {
        if (!canCreate)
            return false;
        // The callback repeats both lookups because the tree read above may be out of date by now:
        // another process can have deleted the base or created the key in between.
        const bool created = file.update([&](HiveKey& root) {
            HiveKey* onDisk = root.findKey(key->base);
            if (!onDisk)
                return Edit::Refused;
            if (onDisk->findKey(key->below))
                return Edit::Unchanged;
            onDisk->createKey(key->below);
            return Edit::Changed;
        });
        if (!created)
            return false;
    }
    // Reached only on success, so each early return leaves the previous key open.
    m_openKey = key->full();
    return true;
}

std::optional<HiveValue> TRegistry::readValue(const std::string& name) const
{
    if (!m_openKey)
        return std::nullopt;
    // key and value point into current, so the value is copied out before current goes away.
    const auto current = hive().read();
    const HiveKey* key = current ? current->findKey(*m_openKey) : nullptr;
    const HiveValue* value = key ? key->findValue(name) : nullptr;
    return value ? std::optional<HiveValue>(*value) : std::nullopt;
}

void TRegistry::writeValue(const std::string& name, const HiveValue& written)
{
    const bool stored = m_openKey && hive().update([&](HiveKey& root) {
        HiveKey* key = root.findKey(*m_openKey);
        if (!key)
            return Edit::Refused;
        // The comparison takes in the whole HiveValue, so the same content under another type
        // still counts as a change.
        if (const HiveValue* old = key->findValue(name); old && *old == written)
            return Edit::Unchanged;
        key->setValue(name, written);
        return Edit::Changed;
    });
    if (!stored)
        throw RegistryError::failedToSetData(name);
}

std::string TRegistry::ReadString(const std::string& name) const
{
    const auto value = readValue(name);
    if (!value)
        return {};
    if (value->type != ValueType::String && value->type != ValueType::ExpandString)
        throw RegistryError::invalidDataType(name);
    return value->bytes;
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    writeValue(name, HiveValue{ValueType::String, value, 0});
}

std::optional<std::uint32_t> TRegistry::ReadNumber(const std::string& name) const
{
    const auto value = readValue(name);
    if (!value || value->type != ValueType::Number)
        return std::nullopt;
    return value->number;
}

void TRegistry::WriteNumber(const std::string& name, std::uint32_t value)
{
    writeValue(name, HiveValue{ValueType::Number, {}, value});
}

std::vector<std::string> TRegistry::GetKeyNames() const
{
    std::vector<std::string> names;
    if (!m_openKey)
        return names;
    const auto current = hive().read();
    const HiveKey* key = current ? current->findKey(*m_openKey) : nullptr;
    if (key) {
        for (const HiveKey& subkey : key->subkeys())
            names.push_back(subkey.name());
    }
    return names;
}

bool TRegistry::DeleteKey(const std::string& name)
{
    const auto key = resolve(name);
    // Nothing below the base means the name was "" or "\": the open key itself or the root, which
    // cannot be deleted this way. It also ensures that back() has a level to return.
    if (!key || key->below.empty())
        return false;
    // With A\B open, the name "C\D" gives the parent path A, B, C and the leaf D.
    KeyPath parentPath = key->full();
    const std::string leaf = parentPath.back();
    parentPath.pop_back();
    return hive().update([&](HiveKey& root) {
        HiveKey* parent = root.findKey(parentPath);
        return parent && parent->removeSubkey(leaf) ? Edit::Changed : Edit::Refused;
    });
}

bool TRegistry::DeleteValue(const std::string& name)
{
    return m_openKey && hive().update([&](HiveKey& root) {
        HiveKey* key = root.findKey(*m_openKey);
        return key && key->removeValue(name) ? Edit::Changed : Edit::Refused;
    });
}

void TRegistry::CloseKey()
{
    m_openKey.reset();
}

KeyPath TRegistry::NamedKey::full() const
{
    KeyPath path = base;
    path.insert(path.end(), below.begin(), below.end());
    return path;
}

std::optional<TRegistry::NamedKey> TRegistry::resolve(const std::string& name) const
{
    std::string_view rest = name;
    const bool fromRoot = rest.starts_with('\\');
    if (fromRoot)
        rest.remove_prefix(1);
    NamedKey key;
    if (!fromRoot && m_openKey)
        key.base = *m_openKey;
    // "a\b" yields the levels a and b. For "a\" the rest is empty after the separator is removed,
    // which is refused inside the loop; a lone "\" never enters it and names the root.
    while (!rest.empty()) {
        const std::size_t separator = rest.find('\\');
        const std::string_view level = rest.substr(0, separator);
        if (level.empty())
            return std::nullopt;
        key.below.emplace_back(level);
        if (separator == std::string_view::npos)
            break;
        rest.remove_prefix(separator + 1);
        if (rest.empty())
            return std::nullopt;
    }
    // The limit covers the full path, so a short name can still be refused below a deep open key.
    if (key.base.size() + key.below.size() > kMaxKeyDepth)
        return std::nullopt;
    return key;
}

HiveFile TRegistry::hive() const
{
    return HiveFile(HiveFile::defaultFolder(),
                    m_root == HKEY_CLASSES_ROOT ? "classes-root.hive" : "current-user.hive");
}
