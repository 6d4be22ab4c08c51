#pragma once
// The file access of NativeOps on the real file system, with no GUI: the Qt implementation of
// NativeOps forwards its file operations here, and the tests use it under a temporary folder.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "shell/native_ops.h"

namespace quild::shell {

class SystemFileOps {
public:
    Result<std::string> readTextFile(const std::string& path);
    Result<std::string> readFileBytes(const std::string& path);
    // Through a temporary file and one rename (writeTextAtomically).
    Status writeTextFile(const std::string& path, std::string_view text);
    // False for a path that does not exist; a failure when the system cannot tell (a folder on the
    // way that may not be searched, say).
    Result<bool> exists(const std::string& path);
    // Following symbolic links; nullopt when nothing is there.
    Result<std::optional<FileInfo>> fileInfo(const std::string& path);
    // Never replaces an existing `to`; the check and the rename are one step where the system
    // offers it.
    Status renameNoReplace(const std::string& from, const std::string& to);
    // The folder made (with its parents) when missing.
    Status makeFolder(const std::string& path);
    Result<std::vector<std::string>> listFolder(const std::string& folder);
    Status removeFile(const std::string& path);
    // An exclusive lock of the system's (flock; on Windows a file opened for no one else), which
    // the system drops when the process ends.
    Result<std::unique_ptr<FileLock>> tryLockFile(const std::string& path, std::string_view note);
};

}  // namespace quild::shell
