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
#include <sys/file.h>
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

// A lock file that keeps being removed under us is given up after this many tries.
constexpr int kLockAttempts = 8;

#ifdef _WIN32
// Opened for no one else and deleted when closed: the system closes it when the process ends.
class HeldFile : public FileLock {
public:
    explicit HeldFile(HANDLE handle) : handle_(handle) {}
    ~HeldFile() override { ::CloseHandle(handle_); }

private:
    HANDLE handle_;
};
#else
// flock: the lock goes with the open file, which the system closes when the process ends.
class HeldFile : public FileLock {
public:
    HeldFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    // Removed while still locked, so that no one takes a lock of a file that is going away.
    ~HeldFile() override {
        ::unlink(path_.c_str());
        ::close(fd_);
    }

private:
    int fd_;
    std::string path_;
};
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

Status SystemFileOps::makeFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(host::pathFromUtf8(path), ec);
    if (ec) return describe(ec);
    return Done{};
}

Result<std::vector<std::string>> SystemFileOps::listFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(host::pathFromUtf8(folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind)) names.push_back(host::utf8FromPath(it->path().filename()));
    }
    if (ec) return describe(ec);
    return names;
}

Status SystemFileOps::removeFile(const std::string& path) {
    std::error_code ec;
    fs::remove(host::pathFromUtf8(path), ec);
    if (ec) return describe(ec);
    return Done{};
}

Result<std::unique_ptr<FileLock>> SystemFileOps::tryLockFile(const std::string& path, std::string_view note) {
#ifdef _WIN32
    HANDLE handle = ::CreateFileW(host::pathFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD code = ::GetLastError();
        if (code == ERROR_SHARING_VIOLATION) return std::unique_ptr<FileLock>();
        return describe(std::error_code(static_cast<int>(code), std::system_category()));
    }
    DWORD written = 0;
    ::WriteFile(handle, note.data(), static_cast<DWORD>(note.size()), &written, nullptr);
    return std::unique_ptr<FileLock>(std::make_unique<HeldFile>(handle));
#else
    // The one who held the lock may have removed the file between our open and our lock: the lock
    // then guards a file no one else can find, and the name is opened afresh.
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return errnoError(errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int code = errno;
            ::close(fd);
            if (code == EWOULDBLOCK) return std::unique_ptr<FileLock>();
            return errnoError(code);
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
            held.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        // The note is for people looking into the folder; the lock alone decides.
        if (::ftruncate(fd, 0) == 0) {
            ssize_t written = ::write(fd, note.data(), note.size());
            (void)written;
        }
        return std::unique_ptr<FileLock>(std::make_unique<HeldFile>(fd, path));
    }
    return errnoError(EAGAIN);
#endif
}

}  // namespace quild::shell
