#include "core/io/atomic_write.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "core/io/native_path.h"
#include "core/json/write.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif
#endif

namespace quild {

namespace {

namespace fs = std::filesystem;
using NativeString = fs::path::string_type;

constexpr int kMaxLinkHops = 40;

Error systemError(int code, const std::error_category& category) {
    return Error::io(std::error_code(code, category).message() + " (os error " + std::to_string(code) +
                     ")");
}

Error readOnlyError() {
    return Error{"ファイルが読み取り専用です（書き込みが許可されていません）。"};
}

// The target's own name cut to leave room for the suffix below the file system's limit on one
// name; the temporary names and the clean-up of stale ones both start from it.
NativeString temporaryBase(const fs::path& target) {
    NativeString base = target.filename().native();
    if (base.size() > 200) base.resize(200);
    NativeString name(1, '.');
    name += base;
    name += '.';
    return name;
}

// ".NAME.XXXXXXXX.tmp": a name nobody else is likely to pick. Several processes may save into
// one folder at once, and O_EXCL (CREATE_NEW) or the link's own refusal catches the rest.
fs::path temporaryName(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    unsigned salt = seed ^ (counter.fetch_add(1) * 2654435761u);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", salt);
    fs::path name(temporaryBase(target));
    name += std::string(hex) + ".tmp";
    return name;
}

bool isHexDigit(fs::path::value_type c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// True for a name temporaryName could have given for this target.
bool isTemporaryNameOf(const NativeString& name, const fs::path& target) {
    const NativeString base = temporaryBase(target);
    constexpr std::size_t kHex = 8;
    static const NativeString suffix = fs::path(".tmp").native();
    if (name.size() != base.size() + kHex + suffix.size()) return false;
    if (name.compare(0, base.size(), base) != 0) return false;
    if (name.compare(base.size() + kHex, suffix.size(), suffix) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(base.size()),
                       name.begin() + static_cast<std::ptrdiff_t>(base.size() + kHex), isHexDigit);
}

fs::path folderOf(const fs::path& target) {
    fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Saving through a symbolic link writes the file it points to and leaves the link a link; a
// dangling link gets its file created. Each link is followed by hand (not canonical()), so the
// end of a chain need not exist.
Result<fs::path> resolvedTarget(const fs::path& path) {
    fs::path current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code ec;
        fs::file_status status = fs::symlink_status(current, ec);
        // Missing, or not to be looked at: creating the file reports what is wrong.
        if (!fs::is_symlink(status)) return current;
        fs::path link = fs::read_symlink(current, ec);
        if (ec) return systemError(ec.value(), ec.category());
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    return systemError(ELOOP, std::generic_category());
}

#ifdef _WIN32

Error lastError(DWORD code = ::GetLastError()) {
    return systemError(static_cast<int>(code), std::system_category());
}

// The read-only attribute: the user marked the file as not to be changed. A folder is refused
// here too, as the replace would refuse it, but without the retries meant for a busy file.
std::optional<Error> refusedTarget(const fs::path& target) {
    DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return lastError(ERROR_ACCESS_DENIED);
    if (attributes & FILE_ATTRIBUTE_READONLY) return readOnlyError();
    return std::nullopt;
}

// One still being written is held open without delete sharing, so deleting it fails and it is
// left alone.
void removeIfStale(const fs::path& temporary) {
    ::DeleteFileW(temporary.c_str());
}

class TemporaryFile {
public:
    ~TemporaryFile() { discard(); }

    std::optional<Error> create(const fs::path& target) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folderOf(target) / temporaryName(target);
            handle_ = ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle_ != INVALID_HANDLE_VALUE) return std::nullopt;
            if (::GetLastError() != ERROR_FILE_EXISTS) break;
        }
        Error error = lastError();
        path_.clear();
        return error;
    }

    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(handle_, bytes.data(), chunk, &written, nullptr)) {
                failure_ = lastError();
                return false;
            }
            bytes.remove_prefix(written);
        }
        return true;
    }

    std::optional<Error> failure() const { return failure_; }

    std::optional<Error> commit(const fs::path& target) {
        if (!::FlushFileBuffers(handle_)) return lastError();
        ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        // An indexer, a virus scanner or a sync client may hold the target for a moment: try
        // again for about a second before giving up.
        constexpr int kAttempts = 10;
        constexpr DWORD kPauseMs = 100;
        for (int attempt = 1;; ++attempt) {
            if (::MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                break;
            DWORD code = ::GetLastError();
            bool busy = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
                        code == ERROR_LOCK_VIOLATION;
            if (!busy || attempt == kAttempts) return lastError(code);
            ::Sleep(kPauseMs);
        }
        path_.clear();
        return std::nullopt;
    }

    void discard() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        if (!path_.empty()) ::DeleteFileW(path_.c_str());
        path_.clear();
    }

private:
    fs::path path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::optional<Error> failure_;
};

#else

Error errnoError(int code) {
    return systemError(code, std::generic_category());
}

// Only a regular file (or nothing yet) is replaced. A folder is left to the rename, which
// refuses it. A file this user may not write is refused rather than replaced through the
// folder's permission; a file nobody may write is refused for the superuser as well.
std::optional<Error> refusedTarget(const fs::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return std::nullopt;
    if (S_ISFIFO(st.st_mode))
        return Error{"保存先が名前付きパイプ（FIFO）です。通常のファイルにだけ保存できます。"};
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return Error{"保存先がデバイスです。通常のファイルにだけ保存できます。"};
    if (S_ISSOCK(st.st_mode)) return Error{"保存先がソケットです。通常のファイルにだけ保存できます。"};
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return readOnlyError();
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return readOnlyError();
    return std::nullopt;
}

// A save under way holds a lock on its temporary file; one nobody holds is stale.
void removeIfStale(const fs::path& temporary) {
    int fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(temporary.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        ::unlink(temporary.c_str());
    ::close(fd);
}

#if defined(__linux__)
// Extended attributes (labels, ACLs, tags a desktop put there) go over where the file system and
// the permissions allow; failures are no reason to refuse a save.
void copyExtendedAttributes(const fs::path& from, int to) {
    ssize_t listed = ::listxattr(from.c_str(), nullptr, 0);
    if (listed <= 0) return;
    std::string names(static_cast<std::size_t>(listed), '\0');
    listed = ::listxattr(from.c_str(), names.data(), names.size());
    if (listed <= 0) return;
    names.resize(static_cast<std::size_t>(listed));
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        at += std::char_traits<char>::length(name) + 1;
        ssize_t size = ::getxattr(from.c_str(), name, nullptr, 0);
        if (size < 0) continue;
        value.resize(static_cast<std::size_t>(size));
        size = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (size < 0) continue;
        (void)::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0);
    }
}
#endif

// The replaced file keeps its owner, group and permissions where this process may set them (the
// superuser saving another user's file leaves it that user's); a new file gets 0666 less the
// umask.
void copyAttributes(const fs::path& from, int to) {
    struct stat old {};
    if (::stat(from.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    // Owner first: changing it clears the set-id bits, which the mode then puts back.
    if (::fchown(to, old.st_uid, old.st_gid) != 0) (void)::fchown(to, static_cast<uid_t>(-1), old.st_gid);
    (void)::fchmod(to, old.st_mode & 07777);
#if defined(__linux__)
    copyExtendedAttributes(from, to);
#endif
}

enum class Commit { Done, LinkUnavailable };

class TemporaryFile {
public:
    ~TemporaryFile() { discard(); }

    // An unnamed file in the target's folder (Linux O_TMPFILE) where the system offers one: a
    // save killed before it is named leaves nothing behind. Otherwise a named one.
    std::optional<Error> create(const fs::path& target, bool allowUnnamed) {
#ifdef O_TMPFILE
        if (allowUnnamed) {
            fd_ = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (fd_ >= 0) (void)::flock(fd_, LOCK_EX | LOCK_NB);
        }
#else
        (void)allowUnnamed;
#endif
        for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
            path_ = folderOf(target) / temporaryName(target);
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0) {
                if (errno != EEXIST) break;
                continue;
            }
            // The lock tells the clean-up of other saves that this file is in use. Should one of
            // them have taken it first, it is about to remove the name: take another.
            if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
                ::close(fd_);
                fd_ = -1;
            }
        }
        if (fd_ < 0) {
            Error error = errnoError(errno);
            path_.clear();
            return error;
        }
        copyAttributes(target, fd_);
        return std::nullopt;
    }

    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                failure_ = errnoError(errno);
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    std::optional<Error> failure() const { return failure_; }

    Result<Commit> commit(const fs::path& target) {
        // The data must be on disk before the rename makes it the file, or a crash could leave
        // an empty file under the old name.
        if (::fsync(fd_) != 0) return errnoError(errno);
        if (path_.empty()) {
            // linkat cannot replace a file: the unnamed file gets a name of its own beside the
            // target, and the rename below puts it in place.
            auto named = nameUnnamedFile(target);
            if (!named) return named.error();
            if (!named.value()) return Commit::LinkUnavailable;
        }
        // A second descriptor keeps the lock until the rename is done, while the close below
        // still reports a late write error.
        int lock = ::dup(fd_);
        int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) {
            int code = errno;
            if (lock >= 0) ::close(lock);
            return errnoError(code);
        }
        int renamed = ::rename(path_.c_str(), target.c_str());
        int code = errno;
        if (lock >= 0) ::close(lock);
        if (renamed != 0) return errnoError(code);
        path_.clear();
        syncFolder(target);
        return Commit::Done;
    }

    void discard() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!path_.empty()) ::unlink(path_.c_str());
        path_.clear();
    }

private:
    // True when named; false when the system cannot link it (no /proc, no privilege), so the
    // caller writes a named file instead.
    Result<bool> nameUnnamedFile(const fs::path& target) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folderOf(target) / temporaryName(target);
            if (::linkat(AT_FDCWD, self, AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
            if (errno == EEXIST) continue;
#ifdef AT_EMPTY_PATH
            if (::linkat(fd_, "", AT_FDCWD, path_.c_str(), AT_EMPTY_PATH) == 0) return true;
            if (errno == EEXIST) continue;
#endif
            int code = errno;
            path_.clear();
            if (code == ENOENT || code == EPERM || code == EACCES || code == ENOTSUP || code == EOPNOTSUPP ||
                code == EINVAL)
                return false;
            return errnoError(code);
        }
        path_.clear();
        return errnoError(EEXIST);
    }

    // Makes the rename itself durable; the file is already complete, so a failure here is not
    // reported.
    static void syncFolder(const fs::path& target) {
        int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return;
        (void)::fsync(dir);
        ::close(dir);
    }

    fs::path path_;  // empty while the file has no name
    int fd_ = -1;
    std::optional<Error> failure_;
};

#endif

// The temporary files of saves of this target that never finished: the program was killed
// between creating one and the rename.
void removeStaleTemporaries(const fs::path& target) {
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        if (isTemporaryNameOf(entry.filename().native(), target)) removeIfStale(entry);
    }
}

class TemporaryFileSink : public json::ByteSink {
public:
    explicit TemporaryFileSink(TemporaryFile& file) : file_(file) {}
    bool write(std::string_view bytes) override { return file_.write(bytes); }

private:
    TemporaryFile& file_;
};

// Creates the temporary file, lets `fill` write into it, and puts it in place of the target. On
// any failure the temporary file is removed and the target is left as it was.
template <class Fill>
Result<Written> replaceFile(const std::string& utf8Path, TempFile temporary, Fill fill) {
    Result<fs::path> resolved = resolvedTarget(pathFromUtf8(utf8Path));
    if (!resolved) return resolved.error();
    const fs::path& target = resolved.value();
    if (auto refused = refusedTarget(target)) return *refused;
    removeStaleTemporaries(target);

#ifdef _WIN32
    (void)temporary;  // always named here
    TemporaryFile file;
    if (auto error = file.create(target)) return *error;
    TemporaryFileSink sink(file);
    if (!fill(sink)) {
        if (auto error = file.failure()) return *error;
        return Error{"書き込みに失敗しました"};
    }
    if (auto error = file.commit(target)) return *error;
    return Written{};
#else
    for (bool unnamed : {temporary == TempFile::UnnamedWhereOffered, false}) {
        TemporaryFile file;
        if (auto error = file.create(target, unnamed)) return *error;
        TemporaryFileSink sink(file);
        if (!fill(sink)) {
            if (auto error = file.failure()) return *error;
            return Error{"書き込みに失敗しました"};
        }
        Result<Commit> committed = file.commit(target);
        if (!committed) return committed.error();
        if (committed.value() == Commit::Done) return Written{};
    }
    return Error{"書き込みに失敗しました"};
#endif
}

}  // namespace

Result<Written> writeFileFormAtomically(const std::string& path, const json::Value& value, TempFile temporary) {
    return replaceFile(path, temporary, [&](json::ByteSink& sink) { return json::writeFileForm(value, sink); });
}

Result<Written> writeTextAtomically(const std::string& path, std::string_view text, TempFile temporary) {
    return replaceFile(path, temporary, [&](json::ByteSink& sink) { return sink.write(text); });
}

}  // namespace quild
