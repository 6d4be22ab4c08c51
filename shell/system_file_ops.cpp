#include "shell/system_file_ops.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/io/atomic_write.h"
#include "core/io/file_info.h"
#include "core/io/read_file.h"
#include "host/paths.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quild::shell {

namespace {

namespace fs = std::filesystem;

// The same wording as the other file errors of the editor: the system's text and its number.
Error describe(const std::error_code& code) {
    return Error::io(code.message() + " (os error " + std::to_string(code.value()) + ")");
}

#ifndef _WIN32
Error errnoError(int code) {
    return describe(std::error_code(code, std::generic_category()));
}
#endif

}  // namespace

Result<std::string> SystemFileOps::readTextFile(const std::string& path) {
    // The program's one reader of document files: a regular file only, never waiting on a pipe,
    // within the size limit, not in a wide encoding; the bytes as stored otherwise.
    return io::readDocumentFile(path);
}

Result<std::string> SystemFileOps::readFileBytes(const std::string& path) {
    // No check of the text encoding: an image's bytes may look like anything.
    return io::readRegularFile(path);
}

Status SystemFileOps::writeTextFile(const std::string& path, std::string_view text) {
    auto written = writeTextAtomically(path, text);
    if (!written) return written.error();
    return Done{};
}

Result<bool> SystemFileOps::exists(const std::string& path) {
    // Any entry counts, a dangling symbolic link included: the name is taken either way.
    std::error_code ec;
    fs::file_status status = fs::symlink_status(host::pathFromUtf8(path), ec);
    if (status.type() == fs::file_type::not_found) return false;
    if (ec) {
        // A file where a folder of the path should be: nothing can exist below it.
        if (ec == std::errc::not_a_directory) return false;
        return describe(ec);
    }
    return true;
}

Result<std::optional<FileInfo>> SystemFileOps::fileInfo(const std::string& path) {
    return quild::fileInfo(path);
}

Status SystemFileOps::renameNoReplace(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the move fails with ERROR_ALREADY_EXISTS when the target
    // is there; the check is part of the move.
    if (::MoveFileExW(host::pathFromUtf8(from).c_str(), host::pathFromUtf8(to).c_str(), 0)) return Done{};
    return describe(std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
#else
#if defined(__linux__)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Done{};
    // Some file systems (older network and FUSE ones) do not know the flag; anything else is the
    // answer.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errnoError(errno);
#endif
    // A hard link refuses an existing name just as atomically; the old name is dropped after.
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) != 0) {
            int code = errno;
            ::unlink(to.c_str());
            return errnoError(code);
        }
        return Done{};
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
        return errnoError(errno);
    // A file system with neither (FAT, some shares): check, then rename. Another program could
    // create the name in between; there is nothing better to do there.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return errnoError(EEXIST);
    if (errno != ENOENT) return errnoError(errno);
    if (::rename(from.c_str(), to.c_str()) != 0) return errnoError(errno);
    return Done{};
#endif
}

}  // namespace quild::shell
