#pragma once
// What the program needs to know of a file before writing over it: its size and modification
// time (has another program changed it since we read it?) and its identity (do two spellings of
// a path, "./a.mld", a link, another letter case on Windows, name the same file?).
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"

namespace quild {

// Device and inode; on Windows the volume serial number and the file index.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileInfo {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // since the epoch, as precise as the file system keeps it
    FileIdentity identity;
    bool regular = false;  // a plain file, not a folder, pipe or device

    // Size and modification time: what tells that the content may have changed.
    bool sameStamp(const FileInfo& other) const {
        return size == other.size && modifiedNs == other.modifiedNs;
    }
};

// Follows symbolic links. Nothing there (a dangling link included): nullopt. A path the system
// cannot look at (a folder on the way that may not be searched): the failure.
Result<std::optional<FileInfo>> fileInfo(const std::string& utf8Path);

}  // namespace quild
