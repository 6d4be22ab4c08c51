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

#include "core/json/write.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quild {

namespace {

namespace fs = std::filesystem;

Error systemError(int code, const std::error_category& category) {
    return Error{std::error_code(code, category).message() + " (os error " + std::to_string(code) +
                 ")"};
}

// A name nobody else is likely to pick: several processes may save into one folder at once, and
// O_EXCL (CREATE_NEW) catches the rest.
fs::path temporaryName(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    unsigned salt = seed ^ (counter.fetch_add(1) * 2654435761u);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", salt);
    // Room for the suffix below the file system's limit on one name.
    fs::path::string_type base = target.filename().native();
    if (base.size() > 200) base.resize(200);
    fs::path name(fs::path::string_type(1, '.') + base);
    name += std::string(".") + hex + ".tmp";
    return name;
}

// Saving through a symbolic link replaces the file it points to, not the link itself.
fs::path resolvedTarget(const std::string& path) {
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        fs::path real = fs::canonical(path, ec);
        if (!ec) return real;
    }
    return fs::path(path);
}

fs::path folderOf(const fs::path& target) {
    fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

#ifdef _WIN32

Error lastError() {
    return systemError(static_cast<int>(::GetLastError()), std::system_category());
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
        if (!::MoveFileExW(path_.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return lastError();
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

class TemporaryFile {
public:
    ~TemporaryFile() { discard(); }

    std::optional<Error> create(const fs::path& target) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folderOf(target) / temporaryName(target);
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) break;
            if (errno != EEXIST) break;
        }
        if (fd_ < 0) {
            Error error = errnoError(errno);
            path_.clear();
            return error;
        }
        // A replaced file keeps its permissions; a new one gets 0666 less the umask. Failing to
        // copy them (someone else's file in a shared folder) is no reason to refuse the save.
        struct stat old {};
        if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            (void)::fchmod(fd_, old.st_mode & 07777);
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

    std::optional<Error> commit(const fs::path& target) {
        // The data must be on disk before the rename makes it the file, or a crash could leave
        // an empty file under the old name.
        if (::fsync(fd_) != 0) return errnoError(errno);
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return errnoError(errno);
        if (::rename(path_.c_str(), target.c_str()) != 0) return errnoError(errno);
        path_.clear();
        syncFolder(target);
        return std::nullopt;
    }

    void discard() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!path_.empty()) ::unlink(path_.c_str());
        path_.clear();
    }

private:
    // Makes the rename itself durable; the file is already complete, so a failure here is not
    // reported.
    static void syncFolder(const fs::path& target) {
        int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return;
        (void)::fsync(dir);
        ::close(dir);
    }

    fs::path path_;
    int fd_ = -1;
    std::optional<Error> failure_;
};

#endif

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
Result<Written> replaceFile(const std::string& path, Fill fill) {
    fs::path target = resolvedTarget(path);
    TemporaryFile file;
    if (auto error = file.create(target)) return *error;
    TemporaryFileSink sink(file);
    if (!fill(sink)) {
        if (auto error = file.failure()) return *error;
        return Error{"書き込みに失敗しました"};
    }
    if (auto error = file.commit(target)) return *error;
    return Written{};
}

}  // namespace

Result<Written> writeFileFormAtomically(const std::string& path, const json::Value& value) {
    return replaceFile(path,
                       [&](json::ByteSink& sink) { return json::writeFileForm(value, sink); });
}

Result<Written> writeTextAtomically(const std::string& path, std::string_view text) {
    return replaceFile(path, [&](json::ByteSink& sink) { return sink.write(text); });
}

}  // namespace quild
