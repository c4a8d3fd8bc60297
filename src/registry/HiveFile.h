#pragma once

#include "registry/HiveKey.h"
#include "rtl/AtomicFile.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// One hive on disk.
//
// Reading takes the file as it is at that moment; it needs no lock because the
// file is only ever replaced whole, by rename. A change is applied under an
// exclusive lock (flock on "<hive>.lock") to the hive as it is on disk once the
// lock is held, never to a copy read earlier, so two running players lose
// nothing. The new text goes to a temporary file in the same folder, which is
// synced and renamed over the hive before the folder is synced (AtomicFile): a
// crash leaves either the old or the new hive. A hive that does not parse, or is no regular
// file (a FIFO, a folder), is never replaced silently: it is renamed to
// "<hive>.corrupt-<UTC time>", a notice names it (RegistryNotices), and the
// registry goes on with an empty hive. Hive and lock are opened without
// blocking; a lock that is no regular file is reported and refuses changes.
class HiveFile {
public:
    enum class Edit { Unchanged, Changed, Refused };

    // The tarnview folder in the user's XDG configuration folder; empty when
    // there is none (no home folder either): nothing is stored then.
    static std::filesystem::path defaultFolder();

    HiveFile(const std::filesystem::path& folder, const std::string& fileName);

    const std::filesystem::path& path() const { return m_file.path(); }

    // The hive as it is on disk; an empty tree when there is none; nullopt when
    // one exists that cannot be read or used (a notice says why).
    std::optional<HiveKey> read() const;

    // Runs edit on the hive as it is on disk, under the lock. True when the edit
    // was not refused and anything it changed is on disk; false leaves the hive
    // file as it was.
    bool update(const std::function<Edit(HiveKey&)>& edit) const;

private:
    // Under the lock: the hive on disk, an empty tree once a damaged one is set
    // aside, nullopt when it can be neither read nor set aside.
    std::optional<HiveKey> loadLocked() const;
    bool setAside(const std::string& reason) const;

    std::filesystem::path m_folder;
    AtomicFile m_file;
};
